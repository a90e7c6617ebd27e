#include "library/line_reader.h"

#include <cstring>

bool loadLines(LineReader& reader, FILE* stream) {
  std::string data;
  char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, stream)) > 0) data.append(chunk, got);
  bool ok = !ferror(stream);
  loadLinesFromText(reader, data);
  return ok;
}

void loadLinesFromText(LineReader& reader, const std::string& text) {
  reader.data = text;
  reader.position = 0;
  reader.lineNumber = 0;
  reader.pushedBack = false;
  reader.haveLine = false;
  reader.continued = false;
  reader.line.clear();
}

const char* readLine(LineReader& reader) {
  if (reader.pushedBack) {
    reader.pushedBack = false;
    if (reader.haveLine) return reader.line.c_str();
  }
  const std::string& data = reader.data;
  size_t start = reader.position;
  if (start >= data.size()) {
    reader.haveLine = false;
    return nullptr;
  }
  // The previous piece ended at the limit rather than at a line end.
  bool continued = start > 0 && data[start - 1] != '\n';
  size_t end = start;
  size_t taken = 0;
  bool sawLineFeed = false;
  while (end < data.size() && taken < reader.limit) {
    char c = data[end];
    if (c == '\n') {
      sawLineFeed = true;
      break;
    }
    if (c == '\r' && end + 1 < data.size() && data[end + 1] == '\n') {
      // CR LF: the CR is not part of the line.
      sawLineFeed = true;
      break;
    }
    ++end;
    ++taken;
  }
  reader.line.assign(data, start, end - start);
  if (sawLineFeed) {
    if (data[end] == '\r') ++end;
    ++end;  // the line feed
  }
  // Otherwise the line goes on past the limit: a CR LF or LF right here
  // belongs to the next read, which then returns an empty line.
  reader.position = end;
  reader.lineNumber++;
  reader.haveLine = true;
  reader.continued = continued;
  return reader.line.c_str();
}

void pushBackLine(LineReader& reader) {
  if (reader.haveLine) reader.pushedBack = true;
}

bool isBareLineEnd(const LineReader& reader) {
  return reader.haveLine && reader.continued && reader.line.empty();
}

LineMark markLines(const LineReader& reader) { return {reader.position, reader.lineNumber}; }

void returnToMark(LineReader& reader, const LineMark& mark) {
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
