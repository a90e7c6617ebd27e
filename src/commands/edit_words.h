// Reading numbers out of command words for the editing commands.
#pragma once

#include <climits>
#include <cstdlib>
#include <string>

// The decimal integer a word begins with (optional sign, then digits), as the
// C library's "%d" reads it, clamped to the int range. False when the word
// does not begin with a number.
inline bool leadingInteger(const std::string& word, int& value) {
  const char* start = word.c_str();
  char* end = nullptr;
  long parsed = strtol(start, &end, 10);
  if (end == start) return false;
  if (parsed > INT_MAX) parsed = INT_MAX;
  if (parsed < INT_MIN) parsed = INT_MIN;
  value = static_cast<int>(parsed);
  return true;
}
