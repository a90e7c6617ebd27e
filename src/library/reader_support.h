// Small pieces shared by the record reader and the pin reader: counting the
// values of a record, finding keywords, and growing the footprint's arrays
// with a fatal stop when memory runs out.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/fatal.h"
#include "library/value_scanner.h"

namespace reading {

// scanValues' (and sscanf's) result as a count of values read: a text of nothing but white
// space gives EOF, which reads as no values.
inline unsigned valuesRead(int scanned) { return scanned > 0 ? static_cast<unsigned>(scanned) : 0; }

// Plural ending of the missing-parameter messages.
inline const char* pluralEnding(unsigned missing) { return missing == 1 ? "" : "s"; }

inline const char* skipBlanksAndTabs(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

// Empty, or blanks and tabs only.
inline bool isBlank(const char* text) { return *skipBlanksAndTabs(text) == '\0'; }

inline bool startsWith(const char* text, const char* keyword) {
  return strncmp(text, keyword, strlen(keyword)) == 0;
}

// The text right after the first occurrence of `keyword`, or null.
inline const char* textAfter(const char* line, const char* keyword) {
  size_t length = strlen(keyword);
  if (length == 0 || keyword[length - 1] != ':' || memchr(keyword, ':', length - 1)) {
    const char* at = strstr(line, keyword);
    return at ? at + length : nullptr;
  }
  // A record keyword ends in its only colon, and a record line has few
  // colons: checking the text before each one finds the first occurrence
  // far quicker than a general search.
  size_t before = length - 1;
  for (const char* colon = strchr(line, ':'); colon; colon = strchr(colon + 1, ':')) {
    if (static_cast<size_t>(colon - line) >= before && memcmp(colon - before, keyword, before) == 0) {
      return colon + 1;
    }
  }
  return nullptr;
}

// The part of a line where its record keyword is looked for: the text before
// the first double quote. Quoted text is data (a name, a description, a free
// text) and never selects a record. Returns `line` itself when it has no
// quote, else the part copied into `buffer`.
inline const char* keywordPart(const char* line, std::string& buffer) {
  const char* quote = strchr(line, '"');
  if (!quote) return line;
  buffer.assign(line, static_cast<size_t>(quote - line));
  return buffer.c_str();
}

// textAfter(keywordPart(line), keyword), as a position in `line`.
inline const char* valuesAfter(const char* line, const char* head, const char* keyword) {
  const char* at = textAfter(head, keyword);
  return at ? line + (at - head) : nullptr;
}

// Stops the program (through the fatal handler) when `count` elements of
// `elementSize` bytes exceed the allocation limit used for fault injection.
inline void checkAllocation(size_t count, size_t elementSize, int code, const char* text) {
  if (elementSize != 0 && count > allocationLimit() / elementSize) fatalError(code, text);
}

// Appends one zero-filled entry and returns it.
template <typename T>
T& appendEntry(std::vector<T>& entries, int code, const char* text) {
  checkAllocation(entries.size() + 1, sizeof(T), code, text);
  bool failed = false;
  try {
    entries.emplace_back();
  } catch (const std::bad_alloc&) {
    failed = true;
  } catch (const std::length_error&) {
    failed = true;
  }
  if (failed) fatalError(code, text);
  return entries.back();
}

// Makes `entries` exactly `count` zero-filled entries.
template <typename T>
void allocateEntries(std::vector<T>& entries, size_t count, int code, const char* text) {
  checkAllocation(count, sizeof(T), code, text);
  bool failed = false;
  try {
    std::vector<T>(count).swap(entries);
  } catch (const std::bad_alloc&) {
    failed = true;
  } catch (const std::length_error&) {
    failed = true;
  }
  if (failed) fatalError(code, text);
}

}  // namespace reading
