// The drawing commands of a Gerber layer file. Each file remembers its
// selected aperture and its drawing position, so that no selection, move or
// coordinate is written twice. A layer whose file is not open is skipped.
#pragma once

#include <cstdint>
#include <string>

#include "plot/plot_state.h"

// Format number of the header's FSLAX26Y26: the last digit is the count of
// decimals, so coordinates are whole millionths of an inch. The integer
// digits grow for a plot that reaches 100 inches or more.
constexpr int COORDINATE_FORMAT = 26;
constexpr double COORDINATE_SCALE = 1000000.0;
constexpr int COORD_X = 1;
constexpr int COORD_Y = 2;

// Integer digits of the coordinate format (2 to 6) that hold every
// coordinate up to `reach` plot units from the origin.
int integerDigitsFor(int64_t reach);

// Adds text to what the layer's file receives; false when it cannot be
// written (no file, or an earlier block failed).
bool writeLayerText(LayerFile& file, const char* text, size_t length);
// Makes room for `length` more characters in the layer's block (sending the
// block on when they would not fit); false when the file is lost.
bool reserveLayerText(LayerFile& file, size_t length);
// Writes what waits for the layer's file; false when this or an earlier
// block could not be written. Done before the file is closed.
bool flushLayer(LayerFile& file);

void selectAperture(LayerFile& file, int dcode);
// "X<n>", "Y<n>" or both, n = coordinate in millionths rounded half away from
// zero and clamped to the signed 32-bit range.
std::string formatCoordinates(double x, double y, int which);
// The same written at `out`, which has room for COORDINATES_ROOM characters;
// returns the end.
constexpr size_t COORDINATES_ROOM = 24;
char* putCoordinates(char* out, double x, double y, int which);
void flashAt(LayerFile& file, double x, double y);
// Returns the character count of the last write: positive when the line was
// written (or, in a dry run, measured), 0 or less when a write failed or the
// layer has no file.
int drawLine(LayerFile& file, double x1, double y1, double x2, double y2);
int drawRectangle(LayerFile& file, double x1, double y1, double x2, double y2);
