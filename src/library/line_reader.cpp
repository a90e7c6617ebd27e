#include "library/line_reader.h"

#include <cstring>
#include <new>
#include <utility>

#include "library/fatal.h"
#include "platform/platform.h"

namespace {

// Puts back the byte the last line's terminator replaced.
void restoreTerminator(LineReader& reader) {
  if (reader.terminatorAt != std::string::npos) {
    reader.window[reader.terminatorAt] = reader.terminatorByte;
    reader.terminatorAt = std::string::npos;
  }
}

void resetReader(LineReader& reader) {
  reader.size = 0;
  reader.base = 0;
  reader.source = nullptr;
  reader.readFailed = false;
  reader.position = 0;
  reader.lineNumber = 0;
  reader.pushedBack = false;
  reader.haveLine = false;
  reader.continued = false;
  reader.lineStart = 0;
  reader.lineLength = 0;
  reader.terminatorAt = std::string::npos;
  reader.heldFrom = std::string::npos;
}

// A window of `capacity` bytes holding the first `keep` bytes of the old one.
void resizeWindow(LineReader& reader, size_t capacity, size_t keep) {
  std::unique_ptr<char[]> grown;
  try {
    grown.reset(new char[capacity + 1]);
  } catch (const std::bad_alloc&) {
  }
  if (!grown) fatalError(FATAL_READ_FOOTPRINT);
  if (keep > 0) memcpy(grown.get(), reader.window.get(), keep);
  reader.window = std::move(grown);
  reader.capacity = capacity;
}

// Moves the window on, keeping the unread bytes, the one before them (it
// tells whether they continue a cut line) and all from a held mark, and
// reads the next block of the file after them.
void readMore(LineReader& reader) {
  size_t keepFrom = reader.position;
  if (reader.heldFrom != std::string::npos && reader.heldFrom - reader.base < keepFrom) {
    keepFrom = reader.heldFrom - reader.base;
  }
  if (keepFrom > 0) --keepFrom;
  const size_t kept = reader.size - keepFrom;
  if (keepFrom > 0) memmove(reader.window.get(), reader.window.get() + keepFrom, kept);
  reader.base += keepFrom;
  reader.position -= keepFrom;
  reader.lineStart = reader.lineStart >= keepFrom ? reader.lineStart - keepFrom : 0;
  reader.size = kept;
  // A block holds more than a piece and its line end, so one read always
  // gives readLine the bytes it looks at.
  const size_t block = reader.blockSize > reader.limit + 2 ? reader.blockSize : reader.limit + 2;
  if (reader.capacity - kept < block) {
    size_t capacity = reader.capacity < block ? block : reader.capacity;
    while (capacity - kept < block) capacity *= 2;
    resizeWindow(reader, capacity, kept);
  }
  // stdio goes on reading until the request is met, the file ends or it
  // fails: a short read is the end either way.
  const size_t want = reader.capacity - kept;
  const size_t got = fread(reader.window.get() + kept, 1, want, reader.source);
  reader.size += got;
  reader.window[reader.size] = '\0';
  if (got < want) {
    if (ferror(reader.source)) reader.readFailed = true;
    reader.source = nullptr;
  }
}

}  // namespace

bool loadLines(LineReader& reader, FILE* stream) {
  resetReader(reader);
  if (!reader.window) resizeWindow(reader, 2 * reader.blockSize, 0);
  reader.window[0] = '\0';
  reader.source = stream;
  readMore(reader);
  return !reader.readFailed;
}

bool loadLinesAt(LineReader& reader, FILE* stream, uint64_t offset, unsigned lineNumber) {
  if (offset == 0) {
    if (!platform::seekTo(stream, 0) || !loadLines(reader, stream)) return false;
    reader.lineNumber = lineNumber;
    return true;
  }
  resetReader(reader);
  if (!reader.window) resizeWindow(reader, 2 * reader.blockSize, 0);
  reader.window[0] = '\0';
  // The byte before the offset comes along: it tells whether the first line
  // continues one cut at the limit.
  if (!platform::seekTo(stream, offset - 1)) return false;
  reader.source = stream;
  reader.base = static_cast<size_t>(offset - 1);
  readMore(reader);
  if (reader.readFailed) return false;
  reader.position = reader.size > 0 ? 1 : 0;
  reader.lineNumber = lineNumber;
  return true;
}

void loadLinesFromText(LineReader& reader, const std::string& text) {
  resetReader(reader);
  resizeWindow(reader, text.size(), 0);
  memcpy(reader.window.get(), text.data(), text.size());
  reader.size = text.size();
  reader.window[reader.size] = '\0';
}

const char* readLine(LineReader& reader) {
  if (reader.pushedBack) {
    reader.pushedBack = false;
    if (reader.haveLine) return reader.window.get() + reader.lineStart;
  }
  restoreTerminator(reader);
  // A piece is found within limit + 1 bytes (see below), so the window must
  // hold that many unless the file ends sooner.
  if (reader.source && reader.size - reader.position <= reader.limit + 1) readMore(reader);
  char* const data = reader.window.get();
  size_t start = reader.position;
  if (start >= reader.size) {
    reader.haveLine = false;
    return nullptr;
  }
  // The previous piece ended at the limit rather than at a line end.
  bool continued = reader.base + start > 0 && data[start - 1] != '\n';
  const char* text = data + start;
  size_t left = reader.size - start;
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
  if (end < reader.size) {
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
  return data + start;
}

void pushBackLine(LineReader& reader) {
  if (reader.haveLine) reader.pushedBack = true;
}

bool isBareLineEnd(const LineReader& reader) {
  return reader.haveLine && reader.continued && reader.lineLength == 0;
}

LineMark markLines(LineReader& reader) {
  LineMark mark{reader.base + reader.position, reader.lineNumber};
  reader.heldFrom = mark.position;
  return mark;
}

void returnToMark(LineReader& reader, const LineMark& mark) {
  // The last line stays as it was (and its terminator in place) until the
  // next read, which puts the byte back before it reads on from the mark.
  reader.position = mark.position - reader.base;
  reader.lineNumber = mark.lineNumber;
  reader.pushedBack = false;
  reader.heldFrom = std::string::npos;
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
