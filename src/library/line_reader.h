// Reads library-format text a line at a time, through a window of the file
// that moves along it (or over a text held whole in memory).
// A line is at most 127 characters; a longer one comes back in pieces, each
// counted as a line. LF and CR LF both end a line; the CR directly before the
// LF is not part of the line and does not count toward the limit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

constexpr size_t LINE_READER_LIMIT = 127;
constexpr size_t LINE_READER_BLOCK = 256 * 1024;

struct LineReader {
  // The window: `size` bytes of the file from offset `base` on, followed by a
  // terminator. A file is read into it block by block as the lines are used,
  // so memory stays the size of a block whatever the size of the file.
  std::unique_ptr<char[]> window;
  size_t size = 0;
  size_t capacity = 0;       // bytes the window can hold, its terminator not counted
  size_t base = 0;           // file offset of window[0]
  FILE* source = nullptr;    // where more of the file comes from, or null at its end
  bool readFailed = false;   // reading the file failed before its end
  size_t position = 0;       // next byte to read, in the window
  unsigned lineNumber = 0;   // lines read so far
  bool pushedBack = false;   // the next read returns the last line again
  bool haveLine = false;     // a line was read and not gone back over
  bool continued = false;    // the last line is the rest of a line cut at the limit
  // The last line read, in place in the window: the byte after it is replaced
  // by a terminator (kept in terminatorByte) until the next read.
  size_t lineStart = 0;
  size_t lineLength = 0;
  size_t terminatorAt = std::string::npos;
  char terminatorByte = 0;
  // File offset a mark holds in the window until it is returned to.
  size_t heldFrom = std::string::npos;
  size_t limit = LINE_READER_LIMIT;
  // Bytes read from the file at a time (at least limit + 2).
  size_t blockSize = LINE_READER_BLOCK;
};

// Position a later read can go back to (the polyline reader's two passes).
// From the mark until it is returned to, the window keeps every byte read.
struct LineMark {
  size_t position;  // file offset
  unsigned lineNumber;
};

// Starts reading `stream`, which must stay open while lines are read. False
// when it cannot be read at all (a directory, say); a read error later on
// ends the lines there and sets readFailed.
bool loadLines(LineReader& reader, FILE* stream);
void loadLinesFromText(LineReader& reader, const std::string& text);
// As loadLines, but from byte `offset` of the file on, which must begin a
// line as a reading from the start would cut it; lines are counted from
// `lineNumber`. False when the stream cannot be read there.
bool loadLinesAt(LineReader& reader, FILE* stream, uint64_t offset, unsigned lineNumber);

// File offset of the first byte of the last line read.
inline uint64_t lineOffset(const LineReader& reader) { return reader.base + reader.lineStart; }

// The next line as a C string (valid until the next read), or nullptr at the
// end of the file. The line may not contain its own NUL bytes: text after one
// is not seen, as with any C string.
const char* readLine(LineReader& reader);
void pushBackLine(LineReader& reader);

// True for the empty piece that follows a line of exactly the limit: only its
// line end is left, so it is not a blank line of the file.
bool isBareLineEnd(const LineReader& reader);

LineMark markLines(LineReader& reader);
void returnToMark(LineReader& reader, const LineMark& mark);

// Copies the text after the first double quote of `text`, up to the next
// double quote, the end of the text or size - 1 characters. Returns the length
// copied when it stopped at the closing quote or at the size limit, -1 when
// the text ended without a closing quote (the partial copy is kept) or holds
// no quote at all (the destination is left untouched).
int readQuoted(std::string& destination, const char* text, size_t size);
