#include "commands/rename_sort.h"

// Placeholder until Ren and Sort land.
int findNthByName(const std::string&, int, const Library&) { return -1; }
bool swapFootprints(Library&, uint32_t, uint32_t) { return false; }
void sortLibrary(Library&, bool) {}
void renCommand(Session&, Words&) {}
void sortCommand(Session&, Words&) {}
