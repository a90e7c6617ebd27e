#include "commands/extract.h"

// Placeholder until Extract lands.
int extractFootprintCache(const std::string&) { return -1; }
