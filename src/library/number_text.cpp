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

char* putUnsigned(char* out, uint64_t value) {
  int count = 1;
  for (uint64_t power = 10; count < 20 && value >= power; power *= 10) ++count;
  char* at = out + count;
  while (value >= 100) {
    const char* pair = DIGIT_PAIRS + 2 * (value % 100);
    value /= 100;
    *--at = pair[1];
    *--at = pair[0];
  }
  if (value >= 10) {
    const char* pair = DIGIT_PAIRS + 2 * value;
    *--at = pair[1];
    *--at = pair[0];
  } else {
    *--at = static_cast<char>('0' + value);
  }
  return out + count;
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
