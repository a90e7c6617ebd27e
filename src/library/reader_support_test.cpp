/*
 * Checks keyword lookup in two ways: against a table of chosen lines, and against a general search
 * on random ones. Both searches return positions in the same line, so they are compared as
 * pointers; finding the right text at the wrong occurrence would fail.
 */
#include "library/reader_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using reading::KeywordLine;
using reading::keywordPart;

namespace {

// The text after the first occurrence of `keyword` in the text before the
// line's first quote, found by a general search.
const char* byGeneralSearch(const char* line, const char* keyword) {
  std::string buffer;
  const char* head = keywordPart(line, buffer);
  const char* at = strstr(head, keyword);
  // The hit may lie in the copy that keywordPart made, so its offset is carried back into the
  // caller's line. A pointer into the buffer would dangle after the return and could never equal
  // what KeywordLine gives.
  return at ? line + (at - head) + strlen(keyword) : nullptr;
}

}  // namespace

TEST(KeywordLine, FindsTheFirstOccurrenceBeforeAQuote) {
  struct Case {
    const char* line;
    const char* keyword;
    const char* after;  // null: not found
  } cases[] = {
      {"      top_pad: 1 2 3", "top_pad:", " 1 2 3"},
      {"top_pad:", "top_pad:", ""},
      {"op_pad: 1", "top_pad:", nullptr},
      {"x:top_pad:1 top_pad:2", "top_pad:", "1 top_pad:2"},
      {"inner_pad: 1", "pad:", " 1"},
      {"top_pad 1", "top_pad:", nullptr},
      {"", "n_pins:", nullptr},
      {"text: \"name: x\" 1 2", "name:", nullptr},
      {"name: \"a\"", "name:", " \"a\""},
      {"a:a:a:a:a:a:a:a:a:a:pin: 1", "pin:", " 1"},
  };
  for (const Case& c : cases) {
    const char* found = KeywordLine(c.line).after(c.keyword, strlen(c.keyword));
    if (!c.after) {
      EXPECT_EQ(found, nullptr) << c.line;
    } else {
      ASSERT_NE(found, nullptr) << c.line;
      EXPECT_STREQ(found, c.after) << c.line;
    }
    EXPECT_EQ(found, byGeneralSearch(c.line, c.keyword)) << c.line;
  }
}

// Lines long enough to hold more colons than the line keeps track of.
TEST(KeywordLine, AgreesWithAGeneralSearchOnRandomLines) {
  const char* keywords[] = {"ab:", "b:", ":", "aab:", "ba:", "bb:"};
  std::mt19937 random(3);
  const char alphabet[] = "ab: \"";
  for (int i = 0; i < 50000; ++i) {
    std::string line;
    // Even rounds draw from the first four characters and so hold no quote. That leaves heads of
    // up to 39 characters, in which more than the eight held colons can occur.
    for (unsigned n = random() % 40; n > 0; --n) line += alphabet[random() % (i % 2 ? 5 : 4)];
    const KeywordLine keys(line.c_str());
    for (const char* keyword : keywords) {
      ASSERT_EQ(keys.after(keyword, strlen(keyword)), byGeneralSearch(line.c_str(), keyword))
          << "\"" << line << "\", \"" << keyword << "\"";
    }
  }
}
