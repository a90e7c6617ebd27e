#pragma once

#include <string>

// The footprint-name wildcard: "*" ends the comparison as a match, "?" matches
// any one character, everything else must be equal (case-sensitive). A "?"
// facing the end of the name does not match.
bool matchName(const std::string& name, const std::string& pattern);

// The two name orders of the duplicate-name check and of Sort: bytes compared
// as unsigned characters (a prefix first), and the same with only the letters
// A to Z taken as a to z ("_" keeps its code, so A_1 comes before AB).
// Negative, 0 or positive.
int compareNames(const std::string& a, const std::string& b);
int compareNamesFolded(const std::string& a, const std::string& b);
