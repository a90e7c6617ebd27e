#include "commands/list.h"

#include "platform/platform.h"

// Placeholder until the listing lands.
std::string quotedPath(const std::string& path) { return path; }
std::string directoryOf(const std::string& path) { return platform::directoryPart(path); }
void listSummary(const Library&) {}
void listDetails(const Library&, const std::string&) {}
void listTotals(const Library&) {}
