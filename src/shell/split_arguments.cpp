#include "shell/interpreter.h"

#include "library/footprint.h"

namespace {

constexpr size_t MAX_WORDS = 257;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A backslash directly before a double quote stands for the quote and never
// ends the word; every other backslash is kept (file paths need theirs).
bool escapedQuoteAt(const std::string& line, size_t at) {
  return line[at] == '\\' && at + 1 < line.size() && line[at + 1] == '"';
}

}  // namespace

Words splitArguments(const std::string& line) {
  Words words;
  size_t at = 0;
  const size_t end = line.size();
  while (at < end && isBlank(line[at])) ++at;
  while (at < end && words.size() < MAX_WORDS) {
    std::string word;
    if (line[at] == '"') {
      // Quoted: runs to the closing quote, or to the end of the line when
      // there is none. The word ends at the quote even when no blank follows.
      ++at;
      while (at < end && line[at] != '"') {
        if (escapedQuoteAt(line, at)) ++at;
        word += line[at++];
      }
      if (at < end) ++at;  // the closing quote
    } else {
      // Plain: a quote inside it is an ordinary character.
      while (at < end && !isBlank(line[at])) {
        if (escapedQuoteAt(line, at)) ++at;
        word += line[at++];
      }
    }
    words.emplace_back();
    setLimited(words.back(), word, MAX_LINE_LENGTH);
    while (at < end && isBlank(line[at])) ++at;
  }
  return words;
}
