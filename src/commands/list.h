// Printing a loaded library: the summary and the detail view.
#pragma once

#include <string>

#include "library/footprint.h"
#include "session/session.h"

// The path in double quotes when it contains a blank, else unchanged.
std::string quotedPath(const std::string& path);

void listSummary(const Library& library);
void listDetails(const Library& library, const std::string& pattern);
// The three totals lines (duplicates, warnings, data errors), each only when
// non-zero.
void listTotals(const Library& library);

// List, List <pname>, List <name> <pname>.
void listCommand(Session& session, Words& words);
