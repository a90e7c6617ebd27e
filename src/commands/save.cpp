#include "commands/save.h"

// Placeholder until Save lands.
void saveCommand(Session&, Words&) {}
