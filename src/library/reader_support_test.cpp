#include "library/reader_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using reading::textAfter;

namespace {

const char* byGeneralSearch(const char* line, const char* keyword) {
  const char* at = strstr(line, keyword);
  return at ? at + strlen(keyword) : nullptr;
}

}  // namespace

TEST(TextAfter, FindsTheFirstOccurrence) {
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
      {"a:b: c", "a:b:", " c"},
      {"", "n_pins:", nullptr},
  };
  for (const Case& c : cases) {
    const char* found = textAfter(c.line, c.keyword);
    if (!c.after) {
      EXPECT_EQ(found, nullptr) << c.line;
    } else {
      ASSERT_NE(found, nullptr) << c.line;
      EXPECT_STREQ(found, c.after) << c.line;
      EXPECT_EQ(found, byGeneralSearch(c.line, c.keyword)) << c.line;
    }
  }
}

TEST(TextAfter, AgreesWithAGeneralSearchOnRandomLines) {
  const char* keywords[] = {"ab:", "b:", ":", "a:b:", "ab", "", "aab:", "bb::"};
  std::mt19937 random(3);
  const char alphabet[] = "ab: ";
  for (int i = 0; i < 50000; ++i) {
    std::string line;
    for (unsigned n = random() % 20; n > 0; --n) line += alphabet[random() % 4];
    for (const char* keyword : keywords) {
      ASSERT_EQ(textAfter(line.c_str(), keyword), byGeneralSearch(line.c_str(), keyword))
          << "\"" << line << "\", \"" << keyword << "\"";
    }
  }
}
