/*
 * Checks scanValues in two ways: two tests compare it with results written out by hand, and three
 * feed fixed or generated texts to expectSameAsSscanf, where sscanf itself is the reference. That
 * helper tries a text in one format after another, so a text aimed at doubles also meets the
 * unsigned conversions. Its assertions return only from the helper, which is why the generating
 * loops ask HasFatalFailure before they go on.
 */
#include "library/value_scanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "library/value_scanner_test_support.h"

namespace {

using namespace value_scanner_testing;

// Fails the test when scanValues and sscanf differ on `text` in any format:
// the result or any stored bit (NaNs and negative zeros included).
void expectSameAsSscanf(const std::string& text) {
  for (const Format& format : FORMATS) {
    Slots expected, actual;
    int expectedResult = format.sscanf(text.c_str(), expected);
    int actualResult = format.fast(text.c_str(), actual);
    ASSERT_EQ(actualResult, expectedResult) << "\"" << text << "\" with " << format.text;
    for (int i = 0; i < 8; ++i) {
      // Compared as bytes because == would fail on two equal NaNs and would let -0.0 pass for 0.0.
      ASSERT_EQ(memcmp(&actual.real[i], &expected.real[i], sizeof(double)), 0)
          << "\"" << text << "\" with " << format.text << ": value " << i << " is " << actual.real[i]
          << ", sscanf gives " << expected.real[i];
      ASSERT_EQ(actual.whole[i], expected.whole[i])
          << "\"" << text << "\" with " << format.text << ": value " << i;
    }
  }
}

}  // namespace

TEST(ScanValues, CountsAndEndOfText) {
  struct Case {
    const char* text;
    int result;
  } cases[] = {
      {"", EOF},
      {" \t\r\n\v\f", EOF},
      {"x", 0},
      {"  .", 0},
      {"1", 1},
      {"1 2 ", 2},
      {"1 2 3 4 5", 3},
      {"1 2x", 2},
  };
  // Two doubles and an unsigned are asked for, so "1 2 3 4 5" stops at 3. In "1 2x" the 2 is still
  // stored and the unsigned fails at the x, giving 2; "x" gives 0 and not EOF because text
  // remains.
  for (const Case& c : cases) {
    double a = 0, b = 0;
    unsigned u = 0;
    EXPECT_EQ(scanValues(c.text, &a, &b, &u), c.result) << "\"" << c.text << "\"";
  }
}

TEST(ScanValues, StoresWhatWasRead) {
  double x = 7, y = 7;
  unsigned angle = 7;
  // "-12.5e1" becomes mantissa 125 with exponent -1 + 1 = 0; "0.000125" becomes 125 / 10^6. The
  // blank after 270 ends the last value, so "rest" is not looked at.
  EXPECT_EQ(scanValues("  -12.5e1\t0.000125  270 rest", &x, &y, &angle), 3);
  EXPECT_EQ(x, -125.0);
  EXPECT_EQ(y, 0.000125);
  EXPECT_EQ(angle, 270u);

  // A short record leaves the values it did not reach alone.
  x = y = 7;
  angle = 7;
  EXPECT_EQ(scanValues("2540000", &x, &y, &angle), 1);
  EXPECT_EQ(x, 2540000.0);
  EXPECT_EQ(y, 7.0);
  EXPECT_EQ(angle, 7u);
}

TEST(ScanValues, TrickyTextsReadAsSscanfReadsThem) {
  // Several entries sit on either side of a switch in the scanner: 9007199254740992 is 2^53, the
  // largest mantissa converted directly, and 1e22 the largest exact power of ten. "\xa0" "1" is
  // split because the hex escape would otherwise swallow the 1.
  const char* texts[] = {
      // white space and empty values
      "", " ", "\t", "\r\n", " \v\f ", "1\v2\f3\r4\n5\t6 7", "\xa0" "1",
      // signs, points and exponents on their own or cut short
      "-", "+", ".", "-.", "+.5", "-.5", "5.", "-0", "+0", "-0.0", "0e0", "-0e5",
      "1e", "1e+", "1e-", "1E5", "1e-5", "1.5e-x", "1.5e+3x", "5.e3", ".e3", "1e 5", "1 e5",
      "1..5", "1.5.5", "--1", "+-1", "1-", "1+2", "1,5",
      // hex, infinity and NaN spellings
      "0x", "0x1p3", "0X1P-2", "0xg", "inf", "infx", "-inf", "INFINITY", "infinit", "nan", "NaN",
      "nan(123)", "nan(", "in", "i", "a", "e5",
      // numbers running into text
      "12abc 3", "1.5abc", "1 2 3abc", "5 junk", "junk 5", "7x 8",
      // precision and range
      "0.1", "0.3", "2540000", "1234.567891", "-9999.999999", "9007199254740992",
      "9007199254740993", "9007199254740993.0", "1e22", "1e23", "4.5e22", "123456789012345678e-5",
      "1234567890123456789", "12345678901234567890", "123456789012345678901234567890e-10",
      "0.000000000000000000000000000001", "000000000000000000000000000001.5",
      "2.2250738585072011e-308", "4.9e-324", "2e-324", "1.7976931348623157e308",
      "1.8e308", "1e400", "-1e400", "1e-400", "1e99999999999999999999", "1e-99999999999999999999",
      // whole numbers at the edges of 32 and 64 bits
      "4294967295", "4294967296", "4294967297", "-1", "-4294967295", "-4294967296",
      "18446744073709551615", "18446744073709551616", "-18446744073709551615",
      "-18446744073709551616", "99999999999999999999999", "0000000000000000000000000000007",
      // full records
      "1 2 3 4 5 6 7 8", "10 -20.5 30 90 0.5 1 0", "  1   2\t3  ", "1 2 3 4294967296 5 -1 -2",
  };
  // A failure ends only that text's comparison; the remaining texts still run.
  for (const char* text : texts) expectSameAsSscanf(text);
}

TEST(ScanValues, RandomTextsReadAsSscanfReadsThem) {
  // A fixed seed, so a failing text comes up again on the next run.
  std::mt19937 random(20240611);
  const std::string alphabet = "0123456789.+-eExXinfa \t";
  std::uniform_int_distribution<size_t> length(0, 24), pick(0, alphabet.size() - 1);
  for (int i = 0; i < 40000; ++i) {
    std::string text;
    for (size_t n = length(random); n > 0; --n) text += alphabet[pick(random)];
    expectSameAsSscanf(text);
    if (HasFatalFailure()) return;
  }
}

// Mostly well-formed numbers, so that the direct conversion is what gets
// compared: long mantissas, wide exponents, and values near 2^32 and 2^64.
TEST(ScanValues, RandomNumbersReadAsSscanfReadsThem) {
  std::mt19937_64 random(7);
  auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  auto number = [&]() {
    std::string text;
    switch (below(4)) {
      case 0: text += '-'; break;
      case 1: text += '+'; break;
      default: break;
    }
    switch (below(3)) {
      // The shift of 0 to 63 bits makes short numbers as likely as long ones.
      case 0: text += std::to_string(random() >> below(64)); break;
      // 2^32 - 2 up to 2^32 + 2.
      case 1: text += std::to_string((uint64_t(1) << 32) + below(5) - 2); break;
      default: {
        // One time in four up to 30 digits, past the 19 that the 64-bit accumulator holds.
        unsigned digits = 1 + below(below(4) == 0 ? 30 : 12);
        for (unsigned d = 0; d < digits; ++d) text += char('0' + below(10));
        // The position counts a sign too, so 0 turns "-5" into ".-5", which both must refuse
        // alike.
        if (below(2)) text.insert(below(digits + 1), ".");
        if (below(3) == 0) {
          text += below(2) ? 'e' : 'E';
          if (below(2)) text += below(2) ? '-' : '+';
          // Exponents up to 399 leave the range of a double in both directions.
          text += std::to_string(below(below(4) == 0 ? 400 : 30));
        }
      }
    }
    return text;
  };
  for (int i = 0; i < 40000; ++i) {
    std::string text;
    // Up to 7 numbers, as many as the longest format takes; fewer test short records.
    for (unsigned n = below(8); n > 0; --n) text += number() + (below(4) ? " " : "\t ");
    expectSameAsSscanf(text);
    if (HasFatalFailure()) return;
  }
}
