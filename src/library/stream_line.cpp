#include "library/stream_line.h"

bool readStreamLine(FILE* stream, std::string& line, size_t limit, NulBytes nul) {
  line.clear();
  bool readAny = false;
  while (limit == 0 || line.size() < limit) {
    int c = getc(stream);
    if (c == EOF) break;
    readAny = true;
    if (c == '\n') break;
    if (c == '\r') {
      int next = getc(stream);
      if (next == '\n') break;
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
