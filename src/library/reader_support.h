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

#include "library/diagnostics.h"
#include "library/fatal.h"
#include "library/value_scanner.h"

namespace reading {

// Limits past which a record draws a warning, in inches. The messages spell
// the numbers out.
constexpr double FAR_FROM_ORIGIN = 30;  // positions, and select rectangle sides
constexpr double FAR_FROM_ORIGIN_SQUARED = FAR_FROM_ORIGIN * FAR_FROM_ORIGIN;
constexpr double LARGEST_TEXT_HEIGHT = 10;
// The stroke of a text is checked against half its height only above these
// heights; the reference and value texts start lower than the free texts.
constexpr double STROKE_CHECKED_ABOVE_REF_HEIGHT = 0.004;
constexpr double STROKE_CHECKED_ABOVE_TEXT_HEIGHT = 0.005;

// scanValues' (and sscanf's) result as a count of values read: a text of nothing but white
// space gives EOF, which reads as no values.
inline unsigned valuesRead(int scanned) { return scanned > 0 ? static_cast<unsigned>(scanned) : 0; }

// The message of a record with fewer values than it needs, as in
// "sel_rect record missing 2 parameters". `what` names the record.
inline std::string missingParameters(const char* what, unsigned wanted, unsigned read) {
  const unsigned missing = wanted - read;
  return formatText("%s missing %u parameter%s", what, missing, missing == 1 ? "" : "s");
}

inline const char* skipBlanksAndTabs(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

// Empty, or blanks and tabs only.
inline bool isBlank(const char* text) { return *skipBlanksAndTabs(text) == '\0'; }

inline bool startsWith(const char* text, const char* keyword) {
  return strncmp(text, keyword, strlen(keyword)) == 0;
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

// The record keywords of a line, found in one pass: the colons before its
// first double quote (the text a keyword is looked for in, as keywordPart
// gives it). A record keyword ends in its only colon, so every occurrence of
// one ends at one of these colons.
class KeywordLine {
 public:
  explicit KeywordLine(const char* line) : line_(line) {
    const char* p = line + strcspn(line, ":\"");
    while (*p == ':' && count_ < HELD) {
      colons_[count_++] = p;
      ++p;
      p += strcspn(p, ":\"");
    }
    headEnd_ = *p == ':' ? p + strcspn(p, "\"") : p;
  }

  // The text after the first occurrence of `keyword` (ending in its only
  // colon) before the first quote, as a position in the line, or null: the
  // same as a search of keywordPart(line) for it.
  template <size_t N>
  const char* after(const char (&keyword)[N]) const {
    static_assert(N >= 2, "a keyword ends in a colon");
    return after(keyword, N - 1);
  }
  const char* after(const char* keyword, size_t length) const {
    const size_t before = length - 1;  // the text before the colon
    for (unsigned i = 0; i < count_; ++i) {
      if (matchesBefore(colons_[i], keyword, before)) return colons_[i] + 1;
    }
    if (count_ == HELD) {
      // A line with many colons: the rest of the head is searched as it comes.
      for (const char* p = colons_[HELD - 1] + 1; p < headEnd_; ++p) {
        if (*p == ':' && matchesBefore(p, keyword, before)) return p + 1;
      }
    }
    return nullptr;
  }

 private:
  static constexpr unsigned HELD = 8;

  bool matchesBefore(const char* colon, const char* keyword, size_t before) const {
    return static_cast<size_t>(colon - line_) >= before && memcmp(colon - before, keyword, before) == 0;
  }

  const char* line_;
  const char* headEnd_;
  const char* colons_[HELD];
  unsigned count_ = 0;
};

// Stops the program (through the fatal handler) when `count` elements of
// `elementSize` bytes exceed the allocation limit used for fault injection.
inline void checkAllocation(size_t count, size_t elementSize, FatalCode code) {
  if (elementSize != 0 && count > allocationLimit() / elementSize) fatalError(code);
}

// Appends one zero-filled entry and returns it.
template <typename T>
T& appendEntry(std::vector<T>& entries, FatalCode code) {
  checkAllocation(entries.size() + 1, sizeof(T), code);
  bool failed = false;
  try {
    entries.emplace_back();
  } catch (const std::bad_alloc&) {
    failed = true;
  } catch (const std::length_error&) {
    failed = true;
  }
  if (failed) fatalError(code);
  return entries.back();
}

// Makes `entries` exactly `count` zero-filled entries.
template <typename T>
void allocateEntries(std::vector<T>& entries, size_t count, FatalCode code) {
  checkAllocation(count, sizeof(T), code);
  bool failed = false;
  try {
    std::vector<T>(count).swap(entries);
  } catch (const std::bad_alloc&) {
    failed = true;
  } catch (const std::length_error&) {
    failed = true;
  }
  if (failed) fatalError(code);
}

}  // namespace reading
