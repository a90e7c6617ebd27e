#include "library/name_match.h"

bool matchName(const std::string& name, const std::string& pattern) {
  size_t i = 0;
  for (;; ++i) {
    bool nameEnds = i >= name.size();
    bool patternEnds = i >= pattern.size();
    if (nameEnds && patternEnds) return true;
    if (!patternEnds && pattern[i] == '*') return true;
    if (nameEnds || patternEnds) return false;
    if (pattern[i] == '?') continue;
    if (pattern[i] != name[i]) return false;
  }
}
