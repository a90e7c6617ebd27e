// What an outline side of non-zero style is: a quarter of the axis-parallel
// ellipse through both ends, clockwise for style 1 and counter-clockwise
// otherwise. Plot draws it and the KiCad export writes it from this.
#pragma once

#include <cstdint>

struct QuarterEllipse {
  double cx = 0, cy = 0;      // centre
  double rx = 0, ry = 0;      // half-axes
  double startDegrees = 0;    // the first end's angle on the ellipse
  double sweepDegrees = 0;    // +90 counter-clockwise, -90 clockwise
};

// False when the side is a straight line: style 0, or both ends on one
// horizontal or vertical line.
bool quarterEllipseOf(double x1, double y1, double x2, double y2, uint32_t style,
                      QuarterEllipse& arc);
