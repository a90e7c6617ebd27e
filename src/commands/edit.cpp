#include "commands/edit.h"

// Placeholder until the editing commands land.
int deleteFootprints(Library&, const std::string&, int, bool) { return 0; }
void addCommand(Session&, Words&) {}
void cleanCommand(Session&, Words&) {}
void delCommand(Session&, Words&) {}
