#include "plot/gerber_primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

void appendCoordinate(std::string& text, char axis, double value) {
  char buffer[16];
  // The header's "leading zeros omitted": plain decimal with its sign.
  snprintf(buffer, sizeof buffer, "%c%d", axis, static_cast<int>(toPlotUnits(value)));
  text += buffer;
}

int64_t magnitude(double inches) {
  int64_t n = toPlotUnits(inches);
  return n < 0 ? -n : n;
}

// The text of the wanted coordinates; a dry run only notes how far out they
// reach.
std::string coordinatesOf(LayerFile& file, double x, double y, int which) {
  if (!file.measuring) return formatCoordinates(x, y, which);
  if (which & COORD_X) file.reach = std::max(file.reach, magnitude(x));
  if (which & COORD_Y) file.reach = std::max(file.reach, magnitude(y));
  return std::string();
}

// One command line; in a dry run nothing is written and the line counts as
// written.
int writeCommand(LayerFile& file, const std::string& coordinates, const char* code) {
  if (!file.file) return 1;
  return fprintf(file.file.get(), "%s%s*\n", coordinates.c_str(), code);
}

}  // namespace

int integerDigitsFor(int64_t reach) {
  int64_t whole = reach;
  for (int decimals = COORDINATE_FORMAT % 10; decimals > 0; --decimals) whole /= 10;
  int digits = 2;
  for (int64_t limit = 100; whole >= limit && digits < 6; limit *= 10) ++digits;
  return digits;
}

void selectAperture(LayerFile& file, int dcode) {
  if (dcode == file.currentDcode) return;
  if (file.file && dcode >= FIRST_DCODE && dcode <= LAST_DCODE) {
    fprintf(file.file.get(), "\nG54D%1d*\n\n", dcode);
  }
  file.currentDcode = dcode;
}

std::string formatCoordinates(double x, double y, int which) {
  std::string text;
  if (which & COORD_X) appendCoordinate(text, 'X', x);
  if (which & COORD_Y) appendCoordinate(text, 'Y', y);
  return text;
}

void flashAt(LayerFile& file, double x, double y) {
  if (!file.file && !file.measuring) return;
  writeCommand(file, coordinatesOf(file, x, y, COORD_X | COORD_Y), "D03");
  file.currentX = x;
  file.currentY = y;
}

int drawLine(LayerFile& file, double x1, double y1, double x2, double y2) {
  if (!file.file && !file.measuring) return 0;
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
    int written = writeCommand(file, coordinatesOf(file, x1, y1, COORD_X | COORD_Y), "D02");
    file.currentX = x1;
    file.currentY = y1;
    if (written <= 0) return written;
  }
  int which = 0;
  if (x2 != file.currentX) which |= COORD_X;
  if (y2 != file.currentY) which |= COORD_Y;
  if (which == 0) which = COORD_X;  // a dot still needs a draw command
  int written = writeCommand(file, coordinatesOf(file, x2, y2, which), "D01");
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
