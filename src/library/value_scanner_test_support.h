// The record formats the reader scans, as calls that the unit tests and the
// fuzz target make both through sscanf and through scanValues, to compare
// their results and every stored bit.
#pragma once

#include <cstdio>

#include "library/value_scanner.h"

namespace value_scanner_testing {

// One slot per position of a format; a position uses the member its
// conversion names. Both runs start from the same marker values, so values a
// scan leaves alone compare equal too.
struct Slots {
  double real[8];
  unsigned whole[8];
  Slots() {
    for (int i = 0; i < 8; ++i) {
      real[i] = -123.25 - i;
      whole[i] = 0xDEADBEEFu - i;
    }
  }
};

// One format read both ways: `sscanf` with the format, `fast` with
// scanValues into the same types.
struct Format {
  const char* text;
  int (*sscanf)(const char*, Slots&);
  int (*fast)(const char*, Slots&);
};

#define KESTRIN_FORMAT(format, ...)                                                     \
  {                                                                                     \
    format, [](const char* text, Slots& s) { return ::sscanf(text, format, __VA_ARGS__); }, \
        [](const char* text, Slots& s) { return scanValues(text, __VA_ARGS__); }        \
  }
inline const Format FORMATS[] = {
    KESTRIN_FORMAT("%lf %lf %lf %lf", &s.real[0], &s.real[1], &s.real[2], &s.real[3]),
    KESTRIN_FORMAT("%lf %lf %lf %u %lf", &s.real[0], &s.real[1], &s.real[2], &s.whole[3], &s.real[4]),
    KESTRIN_FORMAT("%u %lf %lf %u", &s.whole[0], &s.real[1], &s.real[2], &s.whole[3]),
    KESTRIN_FORMAT("%u %lf %lf %lf", &s.whole[0], &s.real[1], &s.real[2], &s.real[3]),
    KESTRIN_FORMAT("%lf %lf %lf %u %lf %u %u", &s.real[0], &s.real[1], &s.real[2], &s.whole[3],
                   &s.real[4], &s.whole[5], &s.whole[6]),
    KESTRIN_FORMAT("%lf %lf %lf", &s.real[0], &s.real[1], &s.real[2]),
    KESTRIN_FORMAT("%lf %lf %u", &s.real[0], &s.real[1], &s.whole[2]),
    KESTRIN_FORMAT("%u", &s.whole[0]),
    KESTRIN_FORMAT("%u %lf %lf %lf %lf %u", &s.whole[0], &s.real[1], &s.real[2], &s.real[3],
                   &s.real[4], &s.whole[5]),
    KESTRIN_FORMAT("%u %lf %lf %lf %lf", &s.whole[0], &s.real[1], &s.real[2], &s.real[3],
                   &s.real[4]),
    KESTRIN_FORMAT("%lf %lf %lf %u", &s.real[0], &s.real[1], &s.real[2], &s.whole[3]),
};
#undef KESTRIN_FORMAT

}  // namespace value_scanner_testing
