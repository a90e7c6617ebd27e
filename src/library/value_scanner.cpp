#include "library/value_scanner.h"

#include <cfloat>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Significant digits an unsigned 64-bit accumulator takes without overflow.
constexpr int MAX_DIGITS = 19;

using value_scanning::isSpace;

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A value must stand on its own: whatever follows it decides nothing.
inline bool endsToken(char c) { return c == '\0' || isSpace(c); }

// Powers of ten a double holds exactly.
constexpr double EXACT_POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int MAX_EXACT_POWER = 22;
constexpr uint64_t MAX_EXACT_MANTISSA = uint64_t(1) << 53;

// Reads a plain decimal number: optional sign, digits with an optional point
// (at least one digit on either side of it), optional exponent with digits.
// Returns the end of the number, or null when the text is anything else, in
// which case `value` is undefined.
const char* readReal(const char* text, double& value) {
  const char* p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint64_t mantissa = 0;
  long long significant = 0;  // digits from the first non-zero one on
  long long exponent = 0;     // power of ten applied to the mantissa
  const char* const start = p;
  // Leading zeros add nothing; every digit after them is significant.
  while (*p == '0') ++p;
  // The mantissa and the exponent are used only when there are at most
  // MAX_DIGITS significant digits; past that strtod reads the number.
  const char* const first = p;
  for (; isDigit(*p); ++p) mantissa = mantissa * 10 + unsigned(*p - '0');
  significant = p - first;
  long long digits = p - start;
  if (*p == '.') {
    const char* const fraction = ++p;
    if (significant == 0) {
      // Zeros before the first significant digit only move the point.
      for (; *p == '0'; ++p) --exponent;
    }
    const char* const fractionDigits = p;
    for (; isDigit(*p); ++p) mantissa = mantissa * 10 + unsigned(*p - '0');
    significant += p - fractionDigits;
    exponent -= p - fractionDigits;
    digits += p - fraction;
  }
  if (digits == 0) return nullptr;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    bool negativeExponent = false;
    if (*e == '+' || *e == '-') negativeExponent = *e++ == '-';
    if (!isDigit(*e)) return nullptr;  // "1e", "1e+": sscanf's own reading decides
    long long written = 0;
    for (; isDigit(*e); ++e) {
      if (written < 100000) written = written * 10 + (*e - '0');
    }
    exponent += negativeExponent ? -written : written;
    p = e;
  }
  if (!endsToken(*p)) return nullptr;
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
  // Both operands exact, so the one rounding of the product or quotient is
  // the correctly rounded value, as strtod gives it.
  if (significant <= MAX_DIGITS && mantissa <= MAX_EXACT_MANTISSA && exponent >= -MAX_EXACT_POWER &&
      exponent <= MAX_EXACT_POWER) {
    double magnitude = static_cast<double>(mantissa);
    magnitude = exponent < 0 ? magnitude / EXACT_POWERS[-exponent] : magnitude * EXACT_POWERS[exponent];
    value = negative ? -magnitude : magnitude;
    return p;
  }
#endif
  char* end = nullptr;
  value = strtod(text, &end);
  // strtod follows the locale's decimal point; if it read a different
  // number, sscanf (which follows it as well) has the last word.
  return end == p ? p : nullptr;
}

// Reads an optionally signed run of decimal digits as scanf's %u does: the
// value modulo 2^32 after negation, and 2^32 - 1 for a magnitude beyond
// 64 bits.
const char* readWhole(const char* text, unsigned& value) {
  const char* p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!isDigit(*p)) return nullptr;
  while (*p == '0') ++p;
  uint64_t magnitude = 0;
  long long significant = 0;
  for (; isDigit(*p); ++p, ++significant) magnitude = magnitude * 10 + unsigned(*p - '0');
  if (!endsToken(*p)) return nullptr;
  if (significant > MAX_DIGITS) {
    char* end = nullptr;
    magnitude = strtoull(text, &end, 10);
    if (end != p) return nullptr;
  } else if (negative) {
    magnitude = uint64_t(0) - magnitude;
  }
  value = static_cast<unsigned>(magnitude);
  return p;
}

}  // namespace

namespace value_scanning {

const char* readValue(const char* text, double& value) { return readReal(text, value); }
const char* readValue(const char* text, unsigned& value) { return readWhole(text, value); }

int scanFormat(const char* text, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
  int count = vsscanf(text, format, arguments);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  va_end(arguments);
  return count;
}

}  // namespace value_scanning
