#include "kicad/kicad_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>


namespace kicad {

namespace {

// Windows-1252 code points of the bytes 0x80 to 0x9F; the five bytes it
// leaves undefined keep their Latin-1 (C1 control) code points.
const unsigned WINDOWS_1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendUtf8(std::string& out, unsigned codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// Length of the well-formed UTF-8 sequence of two to four bytes at `at`, or
// 0 when the bytes there are no such sequence (overlong forms, surrogates and
// code points beyond U+10FFFF included).
size_t utf8SequenceLength(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at);
  size_t length;
  unsigned codePoint;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
  }
  if ((length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000) ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
    return 0;
  }
  return length;
}

bool refusedInFileName(unsigned char c) {
  if (c < 0x20 || c >= 0x7F) return true;
  switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      return false;
  }
}

bool isDeviceName(const std::string& base) {
  std::string stem = base.substr(0, base.find('.'));
  for (char& c : stem) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static const char* const DEVICES[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* device : DEVICES) {
    if (stem == device) return true;
  }
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::string decimal(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  char text[400];
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return "0";
  return std::string(text, result.ptr);
}

// inches * 254 is exact in the 64-bit mantissa of a long double, so the
// millimetres are the product with 25.4 rounded once more: 0.125984... inch
// (3200000 nm) gives 3.2, where the double product gives 3.1999999999999997.
std::string millimetres(double inches) {
  return decimal(static_cast<double>(static_cast<long double>(inches) * 254 / 10));
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (size_t length = utf8SequenceLength(text, i)) {
      out.append(text, i, length);
      i += length;
    } else {
      appendUtf8(out, c < 0xA0 ? WINDOWS_1252_HIGH[c - 0x80] : c);
      ++i;
    }
  }
  out += '"';
  return out;
}

std::string fileNameBase(const std::string& footprintName) {
  std::string base = footprintName;
  for (char& c : base) {
    if (refusedInFileName(static_cast<unsigned char>(c))) c = '_';
  }
  if (!base.empty() && base[0] == '.') base[0] = '_';
  for (size_t i = base.size(); i > 0 && (base[i - 1] == ' ' || base[i - 1] == '.'); --i) {
    base[i - 1] = '_';
  }
  if (base.empty()) return "_";
  if (isDeviceName(base)) base += '_';
  return base;
}

}  // namespace kicad
