#include "commands/dir.h"

// Placeholder until Dir lands.
void listDirectory(Session&, const std::string&) {}
