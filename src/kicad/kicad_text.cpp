#include "kicad/kicad_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "library/text_encoding.h"

namespace kicad {

namespace {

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
  const std::string utf8 = textToUtf8(text);
  std::string out = "\"";
  for (char ch : utf8) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else {
      out += ch;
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
