#include "library/line_reader.h"

#include <cstring>
#include <utility>

namespace {

// The size of what is left of the stream, when it can be known, else 0: a
// hint for one read of the whole, not a limit.
size_t sizeLeft(FILE* stream) {
  long start = ftell(stream);
  if (start < 0 || fseek(stream, 0, SEEK_END) != 0) return 0;
  long end = ftell(stream);
  if (fseek(stream, start, SEEK_SET) != 0) return 0;
  return end > start ? static_cast<size_t>(end - start) : 0;
}

// Puts back the byte the last line's terminator replaced.
void restoreTerminator(LineReader& reader) {
  if (reader.terminatorAt != std::string::npos) {
    reader.data[reader.terminatorAt] = reader.terminatorByte;
    reader.terminatorAt = std::string::npos;
  }
}

}  // namespace

bool loadLines(LineReader& reader, FILE* stream) {
  std::string data;
  // One read of the known size; anything more (a file still growing, a
  // pipe) is appended as it comes.
  size_t expected = sizeLeft(stream);
  size_t got = 0;
  if (expected > 0) {
    data.resize(expected);
    got = fread(&data[0], 1, expected, stream);
    data.resize(got);
  }
  if (got == expected) {
    char chunk[65536];
    size_t more;
    while ((more = fread(chunk, 1, sizeof chunk, stream)) > 0) data.append(chunk, more);
  }
  bool ok = !ferror(stream);
  // The file can be large: hand the bytes over rather than copy them.
  loadLinesFromText(reader, std::string());
  reader.data = std::move(data);
  return ok;
}

void loadLinesFromText(LineReader& reader, const std::string& text) {
  reader.data = text;
  reader.position = 0;
  reader.lineNumber = 0;
  reader.pushedBack = false;
  reader.haveLine = false;
  reader.continued = false;
  reader.lineStart = 0;
  reader.lineLength = 0;
  reader.terminatorAt = std::string::npos;
}

const char* readLine(LineReader& reader) {
  if (reader.pushedBack) {
    reader.pushedBack = false;
    if (reader.haveLine) return reader.data.c_str() + reader.lineStart;
  }
  restoreTerminator(reader);
  std::string& data = reader.data;
  size_t start = reader.position;
  if (start >= data.size()) {
    reader.haveLine = false;
    return nullptr;
  }
  // The previous piece ended at the limit rather than at a line end.
  bool continued = start > 0 && data[start - 1] != '\n';
  const char* text = data.data() + start;
  size_t left = data.size() - start;
  size_t limit = reader.limit;
  // A line feed counts when it comes within the limit, or right after it
  // when the CR before it is the last character the limit allows (a CR LF
  // ends the line, and the CR is not part of it).
  size_t window = left <= limit ? left : limit + 1;
  const char* lineFeed = static_cast<const char*>(memchr(text, '\n', window));
  size_t length;
  size_t next;
  size_t at = lineFeed ? static_cast<size_t>(lineFeed - text) : 0;
  bool crBefore = lineFeed && at > 0 && text[at - 1] == '\r';
  if (lineFeed && (at < limit || crBefore)) {
    length = crBefore ? at - 1 : at;
    next = at + 1;
  } else {
    // The line goes on past the limit: a CR LF or LF right here belongs to
    // the next read, which then returns an empty line.
    length = left < limit ? left : limit;
    next = length;
  }
  // The line is returned in place: the byte after it becomes its
  // terminator until the next read puts it back.
  const size_t end = start + length;
  if (end < data.size()) {
    reader.terminatorAt = end;
    reader.terminatorByte = data[end];
    data[end] = '\0';
  }
  reader.lineStart = start;
  reader.lineLength = length;
  reader.position = start + next;
  reader.lineNumber++;
  reader.haveLine = true;
  reader.continued = continued;
  return data.c_str() + start;
}

void pushBackLine(LineReader& reader) {
  if (reader.haveLine) reader.pushedBack = true;
}

bool isBareLineEnd(const LineReader& reader) {
  return reader.haveLine && reader.continued && reader.lineLength == 0;
}

LineMark markLines(const LineReader& reader) { return {reader.position, reader.lineNumber}; }

void returnToMark(LineReader& reader, const LineMark& mark) {
  // The last line stays as it was (and its terminator in place) until the
  // next read, which puts the byte back before it reads on from the mark.
  reader.position = mark.position;
  reader.lineNumber = mark.lineNumber;
  reader.pushedBack = false;
}

int readQuoted(std::string& destination, const char* text, size_t size) {
  const char* open = strchr(text, '"');
  if (!open) return -1;
  const char* start = open + 1;
  size_t room = size > 0 ? size - 1 : 0;
  size_t length = 0;
  while (length < room && start[length] != '\0' && start[length] != '"') ++length;
  destination.assign(start, length);
  if (length == room || start[length] == '"') return static_cast<int>(length);
  return -1;
}
