// Ren and Sort.
#pragma once

#include <string>

#include "commands/session.h"

int findNthByName(const std::string& name, int n, const Library& library);
bool swapFootprints(Library& library, uint32_t i, uint32_t j);
void sortLibrary(Library& library, bool descending);

void renCommand(Session& session, Words& words);
void sortCommand(Session& session, Words& words);
