/*
 * Takes one character at a time, so the stream stands just past the line end or the limit and the
 * next call carries on there.
 */
#include "library/stream_line.h"

bool readStreamLine(FILE* stream, std::string& line, size_t limit, NulBytes nul,
                    bool* atLimit) {
  line.clear();
  bool readAny = false;
  if (atLimit) *atLimit = false;
  for (;;) {
    if (limit != 0 && line.size() >= limit) {
      if (atLimit) *atLimit = true;
      break;
    }
    int c = getc(stream);
    if (c == EOF) break;
    readAny = true;
    if (c == '\n') break;
    if (c == '\r') {
      int next = getc(stream);
      if (next == '\n') break;
      // Given back so that in "\r\r\n" the second CR still meets its LF and is dropped.
      if (next != EOF) ungetc(next, stream);
    }
    line += static_cast<char>(c);
  }
  if (nul == NulBytes::CutLine) {
    size_t at = line.find('\0');
    if (at != std::string::npos) line.resize(at);
  }
  return readAny;
}
