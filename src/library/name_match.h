#pragma once

#include <string>

// The footprint-name wildcard: "*" ends the comparison as a match, "?" matches
// any one character, everything else must be equal (case-sensitive). A "?"
// facing the end of the name does not match.
bool matchName(const std::string& name, const std::string& pattern);
