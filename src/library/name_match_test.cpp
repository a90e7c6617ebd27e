/*
 * Checks matchName against a table of name and pattern pairs, empty strings included.
 */
#include "library/name_match.h"

#include <gtest/gtest.h>

TEST(MatchName, WildcardsAndExactCharacters) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"AB", "AB", true},    {"ab", "AB", false},  {"ABC", "AB", false}, {"A", "AB", false},
      {"ABX", "A?X", true},  {"AYX", "A?X", true}, {"AX", "A?X", false}, {"AB", "AB*", true},
      {"ABCD", "AB*", true}, {"A", "A*Z", true},   {"", "*", true},      {"AB", "AB?", false},
      {"", "", true},        {"", "?", false},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the message
    // shows the failing pair.
    EXPECT_EQ(matchName(c.name, c.pattern), c.matches) << c.name << " vs " << c.pattern;
  }
}
