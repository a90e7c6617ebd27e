#include "library/text_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncoding, ValidUtf8StaysAndOtherTextIsWindows1252) {
  struct Case {
    std::string stored;
    std::string utf8;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"L-\xCE\xA9", "L-\xCE\xA9"},               // UTF-8 omega kept
      {"10 \xB5H", "10 \xC2\xB5H"},                // 1252 micro sign
      {"\x80 \x9F", "\xE2\x82\xAC \xC5\xB8"},       // euro, Y with diaeresis
      {"\x81", "\xC2\x81"},                         // undefined byte: C1 control
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},             // overlong slash is not UTF-8
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // surrogate is not UTF-8
      {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},         // cut sequence
      // One invalid byte makes the whole text Windows-1252, also the part
      // that alone would be UTF-8.
      {"\xCE\xA9 \xB5", "\xC3\x8E\xC2\xA9 \xC2\xB5"},
      {std::string("a\0b\x1b", 4), std::string("a\0b\x1b", 4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textToUtf8(c.stored), c.utf8) << c.stored;
    EXPECT_TRUE(isValidUtf8(textToUtf8(c.stored)));
  }
}

TEST(TextEncoding, StoredTextIsWindows1252WithReplacements) {
  struct Case {
    std::string utf8;
    std::string stored;
    bool replaced;
  };
  const Case cases[] = {
      {"R_0805", "R_0805", false},
      {"10 \xC2\xB5H", "10 \xB5H", false},
      {"\xE2\x82\xAC\xE2\x80\x93", "\x80\x96", false},   // euro, en dash
      {"L-\xCE\xA9", "L-?", true},                       // no omega in 1252
      {"\xF0\x9F\x98\x80x", "?x", true},                 // emoji
      {"\xFF", "?", true},                               // not UTF-8 at all
  };
  for (const Case& c : cases) {
    bool replaced = !c.replaced;
    EXPECT_EQ(utf8ToStoredText(c.utf8, &replaced), c.stored) << c.utf8;
    EXPECT_EQ(replaced, c.replaced) << c.utf8;
  }
}

TEST(TextEncoding, EveryWindows1252ByteRoundTrips) {
  for (int b = 0x80; b < 0x100; ++b) {
    const std::string stored(1, static_cast<char>(b));
    bool replaced = true;
    const std::string back = utf8ToStoredText(textToUtf8(stored), &replaced);
    EXPECT_EQ(back, stored) << b;
    EXPECT_FALSE(replaced) << b;
  }
}

}  // namespace
