/*
 * Turns lengths, ratios, strings and footprint names into the text that KiCad files and file names
 * need. Lengths pass through whole nanometres, so their decimals come from integer division and
 * not from a printed double. Strings are converted to UTF-8 before escaping, while file names are
 * cleaned byte by byte and then checked for Windows device names. The functions share no state.
 */
#include "kicad/kicad_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "library/footprint.h"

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

// The length of the Windows device name that `base` begins with when the
// name ends there or at a dot (blanks before the dot count with the device),
// else 0.
size_t deviceNameLength(const std::string& base) {
  // Without a dot, find gives npos and substr takes the whole name. For "Aux .x" the stem is "AUX"
  // once the blank is dropped, and the result 3 points before that blank.
  const size_t dot = base.find('.');
  std::string stem = base.substr(0, dot);
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  static const char* const DEVICES[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* device : DEVICES) {
    if (stem == device) return 3;
  }
  const bool numbered = stem.size() == 4 &&
                        (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
                        stem[3] >= '0' && stem[3] <= '9';
  return numbered ? 4 : 0;
}

}  // namespace

bool toNanometres(double inches, long long& nanometres) {
  const double value = std::nearbyint(inches * INCH_TO_NM);
  // Written as a negated <= because a comparison with NaN is false. On refusal the output argument
  // is left untouched.
  if (!(std::fabs(value) <= static_cast<double>(MAX_NANOMETRES))) return false;  // NaN too
  nanometres = static_cast<long long>(value);
  return true;
}

std::string nanometreText(long long nanometres) {
  // Negating in unsigned arithmetic also works for the lowest long long, whose negation would
  // overflow. -889000 gives "-0.889000", then "-0.889".
  const unsigned long long magnitude =
      nanometres < 0 ? 0ULL - static_cast<unsigned long long>(nanometres) : nanometres;
  char text[48];
  int length = snprintf(text, sizeof text, "%s%llu.%06llu", nanometres < 0 ? "-" : "",
                        magnitude / 1000000, magnitude % 1000000);
  while (text[length - 1] == '0') --length;
  if (text[length - 1] == '.') --length;
  return std::string(text, static_cast<size_t>(length));
}

std::string millimetres(double inches) {
  long long nanometres = 0;
  if (!toNanometres(inches, nanometres)) return "0";
  return nanometreText(nanometres);
}

std::string decimal(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  char text[400];
  int length = 0;
  // %g turns to exponent form below 0.0001 (0.00005 would be "5e-05"), so small values are printed
  // in fixed form and trimmed.
  if (std::fabs(value) <= 0.0001) {
    length = snprintf(text, sizeof text, "%.16f", value);
    while (length > 1 && text[length - 1] == '0') --length;
    if (text[length - 1] == '.') --length;
  } else if (std::fabs(value) < 1e10) {
    length = snprintf(text, sizeof text, "%.10g", value);
  } else {
    length = snprintf(text, sizeof text, "%.0f", value);
  }
  return std::string(text, static_cast<size_t>(length));
}

std::string quoted(const std::string& text) {
  const std::string utf8 = textToUtf8(text);
  std::string out = "\"";
  for (char ch : utf8) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters.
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
  // The order matters: ".." becomes "_." here and "__" in the loop below. Trailing characters are
  // replaced before the device check, so "CON." is already "CON_" and gets no second underscore.
  if (!base.empty() && base[0] == '.') base[0] = '_';
  for (size_t i = base.size(); i > 0 && (base[i - 1] == ' ' || base[i - 1] == '.'); --i) {
    base[i - 1] = '_';
  }
  if (base.empty()) return "_";
  const size_t device = deviceNameLength(base);
  if (device > 0) base.insert(device, "_");
  return base;
}

}  // namespace kicad
