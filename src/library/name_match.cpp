/*
 * Compares names byte by byte, for ordering and for wildcard matching.
 */
#include "library/name_match.h"

#include "platform/ascii.h"

int compareNames(const std::string& a, const std::string& b) { return a.compare(b); }

int compareNamesFolded(const std::string& a, const std::string& b) {
  // Unsigned, so bytes from 0x80 up sort after ASCII even where char is signed, as in
  // compareNames.
  auto fold = [](char c) { return static_cast<unsigned char>(asciiLower(c)); };
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = fold(a[i]);
    unsigned char y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool matchName(const std::string& name, const std::string& pattern) {
  size_t i = 0;
  for (;; ++i) {
    bool nameEnds = i >= name.size();
    bool patternEnds = i >= pattern.size();
    if (nameEnds && patternEnds) return true;
    // Tested before the name's end, so "AB*" matches "AB"; whatever follows the star is never
    // read, so "A*Z" matches "A".
    if (!patternEnds && pattern[i] == '*') return true;
    if (nameEnds || patternEnds) return false;
    if (pattern[i] == '?') continue;
    if (pattern[i] != name[i]) return false;
  }
}
