#include "plot/gerber_primitives.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "library/number_text.h"

namespace {

// Rounds half away from zero. Values beyond the 32-bit range are clamped
// rather than wrapped, so a far-off point stays on its side of the sheet; a
// NaN (not a number) has no position and is written as 0.
int32_t toPlotUnits(double inches) {
  double n = inches * COORDINATE_SCALE;
  if (std::isnan(n)) return 0;
  n = inches >= 0 ? n + 0.5 : n - 0.5;
  if (n >= 2147483647.0) return INT32_MAX;
  if (n <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(n);
}

// Whether the layer's text goes anywhere: a file, or memory.
inline bool hasOutput(const LayerFile& file) { return file.file || file.memory; }

// Size of the blocks a layer's text is written in.
constexpr size_t LAYER_BLOCK = size_t(1) << 16;

// The header's "leading zeros omitted": the axis letter, then plain decimal
// with its sign.
char* putAxis(char* out, char axis, int32_t units) {
  *out++ = axis;
  return putSigned(out, units);
}

// One coordinate of a command line, noting how far out it reaches.
char* putCoordinate(char* out, char axis, double inches, LayerFile& file) {
  const int32_t units = toPlotUnits(inches);
  const int64_t magnitude = units < 0 ? -int64_t(units) : int64_t(units);
  if (magnitude > file.reach) file.reach = magnitude;
  return file.measuring ? out : putAxis(out, axis, units);
}

// One command line: the wanted coordinates, then the three-character code.
// Every line notes in the file's `reach` how far out its coordinates go. A
// dry run writes nothing and counts the line as written.
int writeCommand(LayerFile& file, double x, double y, int which, const char* code) {
  constexpr size_t LINE_ROOM = COORDINATES_ROOM + 8;
  if (!hasOutput(file)) {
    char line[LINE_ROOM];
    char* end = line;
    if (which & COORD_X) end = putCoordinate(end, 'X', x, file);
    if (which & COORD_Y) end = putCoordinate(end, 'Y', y, file);
    return 1;
  }
  // Written straight into the layer's block, which is sent on first when
  // the longest line might not fit.
  if (!reserveLayerText(file, LINE_ROOM)) return -1;
  char* const line = file.pending.get() + file.pendingSize;
  char* end = line;
  if (which & COORD_X) end = putCoordinate(end, 'X', x, file);
  if (which & COORD_Y) end = putCoordinate(end, 'Y', y, file);
  memcpy(end, code, 3);
  end[3] = '*';
  end[4] = '\n';
  const int length = static_cast<int>(end + 5 - line);
  file.pendingSize += static_cast<size_t>(length);
  return length;
}

}  // namespace

bool reserveLayerText(LayerFile& file, size_t length) {
  if (!hasOutput(file) || file.writeFailed) return false;
  if (file.pendingSize + length > LAYER_BLOCK && !flushLayer(file)) return false;
  if (!file.pending) file.pending.reset(new char[LAYER_BLOCK]);
  return true;
}

int integerDigitsFor(int64_t reach) {
  int64_t whole = reach;
  for (int decimals = COORDINATE_FORMAT % 10; decimals > 0; --decimals) whole /= 10;
  int digits = 2;
  for (int64_t limit = 100; whole >= limit && digits < 6; limit *= 10) ++digits;
  return digits;
}

bool flushLayer(LayerFile& file) {
  if (file.pendingSize > 0 && !file.writeFailed && file.memory) {
    file.memory->append(file.pending.get(), file.pendingSize);
  } else if (file.pendingSize > 0 && !file.writeFailed) {
    if (fwrite(file.pending.get(), 1, file.pendingSize, file.file.get()) != file.pendingSize) {
      file.writeFailed = true;
    }
  }
  file.pendingSize = 0;
  return !file.writeFailed;
}

bool writeLayerText(LayerFile& file, const char* text, size_t length) {
  if (length > LAYER_BLOCK) {
    if (!hasOutput(file) || file.writeFailed || !flushLayer(file)) return false;
    if (file.memory) {
      file.memory->append(text, length);
    } else if (fwrite(text, 1, length, file.file.get()) != length) {
      file.writeFailed = true;
    }
    return !file.writeFailed;
  }
  if (!reserveLayerText(file, length)) return false;
  memcpy(file.pending.get() + file.pendingSize, text, length);
  file.pendingSize += length;
  return true;
}

void selectAperture(LayerFile& file, int dcode) {
  if (dcode == file.currentDcode) return;
  if (hasOutput(file) && dcode >= FIRST_DCODE && dcode <= LAST_DCODE) {
    char text[16] = "\nG54D";
    char* end = putSigned(text + 5, dcode);
    memcpy(end, "*\n\n", 3);
    writeLayerText(file, text, static_cast<size_t>(end + 3 - text));
  }
  file.currentDcode = dcode;
}

std::string formatCoordinates(double x, double y, int which) {
  char text[COORDINATES_ROOM];
  return std::string(text, putCoordinates(text, x, y, which));
}

char* putCoordinates(char* out, double x, double y, int which) {
  if (which & COORD_X) out = putAxis(out, 'X', toPlotUnits(x));
  if (which & COORD_Y) out = putAxis(out, 'Y', toPlotUnits(y));
  return out;
}

void flashAt(LayerFile& file, double x, double y) {
  if (!hasOutput(file) && !file.measuring) return;
  writeCommand(file, x, y, COORD_X | COORD_Y, "D03");
  file.currentX = x;
  file.currentY = y;
}

int drawLine(LayerFile& file, double x1, double y1, double x2, double y2) {
  if (!hasOutput(file) && !file.measuring) return 0;
  // Exact comparisons: a line that ends where the plotter stands is drawn
  // backwards, which saves the move.
  if (x2 == file.currentX && y2 == file.currentY) {
    double t = x1;
    x1 = x2;
    x2 = t;
    t = y1;
    y1 = y2;
    y2 = t;
  } else if (!(x1 == file.currentX && y1 == file.currentY)) {
    int written = writeCommand(file, x1, y1, COORD_X | COORD_Y, "D02");
    file.currentX = x1;
    file.currentY = y1;
    if (written <= 0) return written;
  }
  int which = 0;
  if (x2 != file.currentX) which |= COORD_X;
  if (y2 != file.currentY) which |= COORD_Y;
  if (which == 0) which = COORD_X;  // a dot still needs a draw command
  int written = writeCommand(file, x2, y2, which, "D01");
  file.currentX = x2;
  file.currentY = y2;
  return written;
}

int drawRectangle(LayerFile& file, double x1, double y1, double x2, double y2) {
  if (x1 > x2) {
    double t = x1;
    x1 = x2;
    x2 = t;
  }
  if (y1 > y2) {
    double t = y1;
    y1 = y2;
    y2 = t;
  }
  int result = drawLine(file, x1, y1, x2, y1);
  if (result > 0) result = drawLine(file, x2, y1, x2, y2);
  if (result > 0) result = drawLine(file, x2, y2, x1, y2);
  if (result > 0) result = drawLine(file, x1, y2, x1, y1);
  return result;
}
