#include "library/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// What the library format has always written: "%6.6lf" through snprintf,
// trailing zeros and point removed.
std::string printed(double value) {
  value += 0.0;
  int length = snprintf(nullptr, 0, "%6.6lf", value);
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  snprintf(buffer.data(), buffer.size(), "%6.6lf", value);
  std::string text(buffer.data(), static_cast<size_t>(length));
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

std::string libraryNumber(double value) {
  std::string text;
  appendLibraryNumber(text, value);
  return text;
}

}  // namespace

TEST(LibraryNumber, MatchesPrintfOnEdgeCases) {
  const double values[] = {
      0.0, -0.0, 1.0, -1.0, 25.4, 1e-7, -1e-7, 4.9999999e-7, 5.0000001e-7, -5.0000001e-7,
      // Exact ties at the seventh decimal go to the even neighbour.
      0.0078125, -0.0078125, 0.0234375, 1.0000005, 2.5e-6, 0.5, 1.5,
      // Subnormals, the largest values the integer path takes and beyond it.
      4.9e-324, -4.9e-324, DBL_MIN, 1.8e13, 1.8446744073709e13, 1.8446744073710e13, 1e19,
      -1e19, 1e60, -1e300, DBL_MAX, 4503599627370496.5, 9007199254740993.0,
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
      std::nan(""), -std::nan("")};
  for (double value : values) EXPECT_EQ(libraryNumber(value), printed(value)) << value;
}

TEST(LibraryNumber, MatchesPrintfOnTiesAndRandomValues) {
  // Odd multiples of 2^-j: every one of them with j >= 7 is a tie somewhere.
  for (int j = 1; j <= 30; ++j) {
    for (long k = -300; k <= 300; ++k) {
      double value = std::ldexp(static_cast<double>(2 * k + 1), -j);
      ASSERT_EQ(libraryNumber(value), printed(value)) << value;
    }
  }
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int i = 0; i < 50000; ++i) {
    uint64_t bits = random();
    double any;
    memcpy(&any, &bits, sizeof any);
    ASSERT_EQ(libraryNumber(any), printed(any)) << any;
    // Lengths as files hold them, and the points just either side of a
    // rounding boundary.
    double length = unit(random) * std::pow(10.0, static_cast<double>(random() % 16) - 6);
    ASSERT_EQ(libraryNumber(length), printed(length)) << length;
    double boundary = (static_cast<double>(random() % 2000000000) - 1e9 + 0.5) / 1e6;
    for (double v : {boundary, std::nextafter(boundary, 1e300), std::nextafter(boundary, -1e300)}) {
      ASSERT_EQ(libraryNumber(v), printed(v)) << v;
    }
  }
}

TEST(WholeNumbers, DecimalDigits) {
  struct Case {
    int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"}, {7, "7"}, {10, "10"}, {99, "99"}, {100, "100"}, {-1, "-1"}, {2147483647, "2147483647"},
      {-2147483648LL, "-2147483648"}, {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    char buffer[24];
    EXPECT_EQ(std::string(buffer, putSigned(buffer, c.value)), c.text);
  }
  char buffer[24];
  EXPECT_EQ(std::string(buffer, putUnsigned(buffer, UINT64_MAX)), "18446744073709551615");
  // Either side of every power of ten, where the digit count changes.
  uint64_t power = 1;
  for (int digits = 1; digits <= 20; ++digits, power *= 10) {
    for (uint64_t value : {power - 1, power, power + 1}) {
      EXPECT_EQ(std::string(buffer, putUnsigned(buffer, value)), std::to_string(value));
    }
    if (digits == 20) break;
  }
  EXPECT_EQ(std::string(buffer, putUnsigned(buffer, 1000000)), "1000000");
}
