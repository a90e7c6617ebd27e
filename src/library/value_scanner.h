// Reading the numeric values of a library record.
//
// scanValues(text, &a, &b, ...) reads doubles and unsigneds as sscanf reads
// them with "%lf" and "%u" separated by blanks, and gives the same result:
// the count of values stored, or EOF when the text ends (or holds only white
// space) before the first value. The values are read straight into their
// types. The common case, where every value is a plain decimal number
// standing on its own, is converted directly; anything else (hex or infinity
// spellings, a number running into other text) is left to sscanf itself, so
// that odd records read exactly as sscanf reads them.
#pragma once

#include <cstdio>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace value_scanning {

// White space as scanf skips it in the C locale, the only one the program
// runs in (it never calls setlocale).
inline bool isSpace(char c) {
  return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

inline const char* skipSpace(const char* text) {
  while (isSpace(*text)) ++text;
  return text;
}

// A plain decimal number at `text`, or a run of decimal digits for an
// unsigned, standing on its own: the end of it, or null when sscanf must
// read it (`value` is then undefined).
const char* readValue(const char* text, double& value);
const char* readValue(const char* text, unsigned& value);

template <typename T>
constexpr const char* conversionOf() {
  static_assert(std::is_same<T, double>::value || std::is_same<T, unsigned>::value,
                "values are doubles or unsigneds");
  return std::is_same<T, double>::value ? "%lf" : "%u";
}

// "%lf %u ..." for the types, made once.
template <typename... T>
const char* formatOf() {
  static const std::string format = [] {
    std::string text;
    for (const char* conversion : {conversionOf<T>()...}) {
      if (!text.empty()) text += ' ';
      text += conversion;
    }
    return text;
  }();
  return format.c_str();
}

// sscanf with a format made of the conversions above only.
int scanFormat(const char* text, const char* format, ...);

template <typename... T, size_t... I>
int scan(const char* text, std::index_sequence<I...>, T*... out) {
  std::tuple<T...> read;
  const char* p = text;
  int count = 0;
  bool ended = false;
  bool unusual = false;
  auto next = [&](auto& value) {
    p = skipSpace(p);
    if (*p == '\0') {
      ended = true;
      return false;
    }
    p = readValue(p, value);
    if (!p) {
      unusual = true;
      return false;
    }
    ++count;
    return true;
  };
  (next(std::get<I>(read)) && ...);
  if (unusual) return scanFormat(text, formatOf<T...>(), out...);
  ((static_cast<int>(I) < count ? void(*out = std::get<I>(read)) : void()), ...);
  return ended && count == 0 ? EOF : count;
}

}  // namespace value_scanning

template <typename... T>
int scanValues(const char* text, T*... out) {
  static_assert(sizeof...(T) > 0, "at least one value");
  return value_scanning::scan(text, std::index_sequence_for<T...>(), out...);
}
