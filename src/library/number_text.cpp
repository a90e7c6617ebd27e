#include "library/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// "00" to "99".
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The value in whole millionths, rounded as printf rounds (to nearest, a tie
// to even) from the exact binary value: the 53-bit mantissa times one million
// fits 128 bits, so nothing is rounded before the last step. False for a NaN,
// an infinity or 2^64 millionths or more.
bool toMillionths(double value, uint64_t& millionths) {
#ifdef __SIZEOF_INT128__
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
  if (biased == 0x7FF) return false;
  int exponent = -1074;  // zero and the subnormals
  if (biased != 0) {
    mantissa |= uint64_t(1) << 52;
    exponent = biased - 1075;
  }
  using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(mantissa) * 1000000u;  // below 2^73
  Wide scaled;
  if (exponent >= 0) {
    if (exponent > 20) return false;
    scaled = product << exponent;
  } else if (exponent < -100) {
    scaled = 0;  // below half a millionth
  } else {
    const int shift = -exponent;
    scaled = product >> shift;
    const Wide rest = product & ((Wide(1) << shift) - 1);
    const Wide half = Wide(1) << (shift - 1);
    if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
  }
  if (scaled > UINT64_MAX) return false;
  millionths = static_cast<uint64_t>(scaled);
  return true;
#else
  (void)value;
  (void)millionths;
  return false;
#endif
}

// "%6.6lf" through snprintf, trailing zeros and point removed.
void appendPrinted(std::string& text, double value) {
  int length = snprintf(nullptr, 0, "%6.6lf", value);
  if (length <= 0) {
    text += '0';
    return;
  }
  // Sized from the first call, so a value of any magnitude is written whole.
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  snprintf(buffer.data(), buffer.size(), "%6.6lf", value);
  size_t end = static_cast<size_t>(length);
  if (memchr(buffer.data(), '.', end)) {
    while (end > 0 && buffer[end - 1] == '0') --end;
    if (end > 0 && buffer[end - 1] == '.') --end;
  }
  text.append(buffer.data(), end);
}

}  // namespace

namespace {

// Decimal digits of `value`.
int digitCount(uint64_t value) {
  static const uint64_t POWERS[] = {1,
                                    10,
                                    100,
                                    1000,
                                    10000,
                                    100000,
                                    1000000,
                                    10000000,
                                    100000000,
                                    1000000000,
                                    10000000000ULL,
                                    100000000000ULL,
                                    1000000000000ULL,
                                    10000000000000ULL,
                                    100000000000000ULL,
                                    1000000000000000ULL,
                                    10000000000000000ULL,
                                    100000000000000000ULL,
                                    1000000000000000000ULL,
                                    10000000000000000000ULL};
#if defined(__GNUC__)
  // From the bit length: bits * log10(2) digits, plus one, is at most one
  // too many.
  const int bits = 64 - __builtin_clzll(value | 1);
  const int count = (bits * 1233 >> 12) + 1;
  return count > 1 && value < POWERS[count - 1] ? count - 1 : count;
#else
  int count = 1;
  while (count < 20 && value >= POWERS[count]) ++count;
  return count;
#endif
}

// Writes the digits of `value` backwards from `end`.
void putDigitsBefore(char* end, uint64_t value) {
  while (value >= 100) {
    const char* pair = DIGIT_PAIRS + 2 * (value % 100);
    value /= 100;
    *--end = pair[1];
    *--end = pair[0];
  }
  if (value >= 10) {
    const char* pair = DIGIT_PAIRS + 2 * value;
    *--end = pair[1];
    *--end = pair[0];
  } else {
    *--end = static_cast<char>('0' + value);
  }
}

// Two digits of `value` (below 100).
inline char* putPair(char* out, uint32_t value) {
  memcpy(out, DIGIT_PAIRS + 2 * value, 2);
  return out + 2;
}

// One to four digits of `value` (below 10000).
inline char* putUpToFour(char* out, uint32_t value) {
  if (value < 10) {
    *out = static_cast<char>('0' + value);
    return out + 1;
  }
  if (value < 100) return putPair(out, value);
  if (value < 1000) {
    *out = static_cast<char>('0' + value / 100);
    return putPair(out + 1, value % 100);
  }
  return putPair(putPair(out, value / 100), value % 100);
}

// Exactly four digits of `value` (below 10000), with leading zeros.
inline char* putFour(char* out, uint32_t value) {
  return putPair(putPair(out, value / 100), value % 100);
}

// The digits of a value that fits 32 bits, four at a time.
char* putUnsigned32(char* out, uint32_t value) {
  if (value < 10000) return putUpToFour(out, value);
  if (value < 100000000) return putFour(putUpToFour(out, value / 10000), value % 10000);
  const uint32_t low = value % 100000000;
  out = putUpToFour(out, value / 100000000);
  return putFour(putFour(out, low / 10000), low % 10000);
}

}  // namespace

char* putUnsigned(char* out, uint64_t value) {
  // Narrow arithmetic is quicker, and coordinates and counts fit it.
  if (value <= UINT32_MAX) return putUnsigned32(out, static_cast<uint32_t>(value));
  char* end = out + digitCount(value);
  putDigitsBefore(end, value);
  return end;
}

char* putSigned(char* out, int64_t value) {
  if (value >= 0) return putUnsigned(out, static_cast<uint64_t>(value));
  *out++ = '-';
  return putUnsigned(out, uint64_t(0) - static_cast<uint64_t>(value));
}

char* putLibraryNumber(char* out, double value) {
  value += 0.0;  // a negative zero becomes zero
  uint64_t millionths;
  if (!toMillionths(value, millionths)) return nullptr;
  if (std::signbit(value)) *out++ = '-';
  out = putUnsigned(out, millionths / 1000000);
  uint32_t fraction = static_cast<uint32_t>(millionths % 1000000);
  if (fraction == 0) return out;
  // Six decimals, less their trailing zeros.
  *out++ = '.';
  const char* high = DIGIT_PAIRS + 2 * (fraction / 10000);
  const char* middle = DIGIT_PAIRS + 2 * (fraction / 100 % 100);
  const char* low = DIGIT_PAIRS + 2 * (fraction % 100);
  out[0] = high[0];
  out[1] = high[1];
  out[2] = middle[0];
  out[3] = middle[1];
  out[4] = low[0];
  out[5] = low[1];
  int count = 6;
  while (out[count - 1] == '0') --count;
  return out + count;
}

void appendLibraryNumber(std::string& text, double value) {
  char buffer[LIBRARY_NUMBER_ROOM];
  if (char* end = putLibraryNumber(buffer, value)) {
    text.append(buffer, static_cast<size_t>(end - buffer));
  } else {
    appendPrinted(text, value + 0.0);
  }
}
