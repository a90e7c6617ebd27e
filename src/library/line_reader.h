// Reads library-format text a line at a time from a file held in memory.
// A line is at most 127 characters; a longer one comes back in pieces, each
// counted as a line. LF and CR LF both end a line; the CR directly before the
// LF is not part of the line and does not count toward the limit.
#pragma once

#include <cstdio>
#include <string>

constexpr size_t LINE_READER_LIMIT = 127;

struct LineReader {
  std::string data;          // the whole file
  size_t position = 0;       // next byte to read
  unsigned lineNumber = 0;   // lines read so far
  bool pushedBack = false;   // the next read returns `line` again
  bool haveLine = false;     // `line` holds the last line read
  std::string line;          // the last line read
  size_t limit = LINE_READER_LIMIT;
};

// Position a later read can go back to (the polyline reader's two passes).
struct LineMark {
  size_t position;
  unsigned lineNumber;
};

// Reads the whole stream into the reader and resets it. False on a read error.
bool loadLines(LineReader& reader, FILE* stream);
void loadLinesFromText(LineReader& reader, const std::string& text);

// The next line as a C string (valid until the next read), or nullptr at the
// end of the file. The line may not contain its own NUL bytes: text after one
// is not seen, as with any C string.
const char* readLine(LineReader& reader);
void pushBackLine(LineReader& reader);

LineMark markLines(const LineReader& reader);
void returnToMark(LineReader& reader, const LineMark& mark);
