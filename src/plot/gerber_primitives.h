// The drawing commands of a Gerber layer file. Each file remembers its
// selected aperture and its drawing position.
#pragma once

#include <string>

#include "plot/plot_state.h"

constexpr int COORDINATE_FORMAT = 26;
constexpr int COORD_X = 1;
constexpr int COORD_Y = 2;

void selectAperture(LayerFile& file, int dcode);
std::string formatCoordinates(double x, double y, int which);
void flashAt(LayerFile& file, double x, double y);
int drawLine(LayerFile& file, double x1, double y1, double x2, double y2);
int drawRectangle(LayerFile& file, double x1, double y1, double x2, double y2);
