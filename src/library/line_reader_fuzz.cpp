// Arbitrary bytes read as a file through the moving window, with blocks of a
// size the input picks, must give the same pieces as the same bytes held
// whole: texts, line numbers and bare line ends, and again after a return to
// a mark the input places.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/line_reader.h"

namespace {

struct Piece {
  std::string text;
  unsigned lineNumber;
  bool bareLineEnd;
  bool operator!=(const Piece& other) const {
    return text != other.text || lineNumber != other.lineNumber || bareLineEnd != other.bareLineEnd;
  }
};

// Every piece, then (from the mark after piece `markAt` on) every piece again.
std::vector<Piece> readAll(LineReader& reader, size_t markAt) {
  std::vector<Piece> pieces;
  LineMark mark{};
  bool marked = false;
  size_t read = 0;
  for (int pass = 0; pass < 2; ++pass) {
    while (const char* line = readLine(reader)) {
      pieces.push_back({line, reader.lineNumber, isBareLineEnd(reader)});
      if (++read == markAt && !marked) {
        mark = markLines(reader);
        marked = true;
      }
    }
    if (!marked) break;
    returnToMark(reader, mark);
  }
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t blockSize = 120 + data[0];
  const size_t markAt = data[1] % 16;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  LineReader whole;
  loadLinesFromText(whole, text);
  const std::vector<Piece> expected = readAll(whole, markAt);

  FILE* file = tmpfile();
  if (!file) abort();
  if (fwrite(text.data(), 1, text.size(), file) != text.size()) abort();
  rewind(file);
  LineReader windowed;
  windowed.blockSize = blockSize;
  if (!loadLines(windowed, file)) abort();
  const std::vector<Piece> actual = readAll(windowed, markAt);
  fclose(file);

  if (actual.size() != expected.size()) abort();
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) abort();
  }
  return 0;
}
