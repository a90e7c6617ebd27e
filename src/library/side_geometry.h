// What an outline side of non-zero style is: a quarter of the axis-parallel
// ellipse through both ends, clockwise for style 1 and counter-clockwise
// otherwise. Plot draws it and the KiCad export writes it from this.
#pragma once

#include <cmath>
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

// A side of non-zero style is drawn as this many straight pieces, 5 degrees
// of the quarter each.
constexpr int SIDE_ARC_PIECES = 18;
constexpr double SIDE_ARC_STEP_DEGREES = 5.0;

// Calls visit(x1, y1, x2, y2) for each straight piece the side from (x1, y1)
// to (x2, y2) is drawn with: the side itself when it is straight, else the
// pieces of its quarter ellipse, the last ending exactly at (x2, y2). Plot
// draws outlines with these, and the footprint checks measure them.
template <typename Visit>
void forEachSidePiece(double x1, double y1, double x2, double y2, uint32_t style, Visit visit) {
  QuarterEllipse arc;
  if (!quarterEllipseOf(x1, y1, x2, y2, style, arc)) {
    visit(x1, y1, x2, y2);
    return;
  }
  const double step = arc.sweepDegrees < 0 ? -SIDE_ARC_STEP_DEGREES : SIDE_ARC_STEP_DEGREES;
  double fromX = x1, fromY = y1;
  for (int k = 1; k < SIDE_ARC_PIECES; ++k) {
    const double a = (arc.startDegrees + k * step) * (3.14159265358979323846 / 180.0);
    const double toX = arc.cx + arc.rx * std::cos(a);
    const double toY = arc.cy + arc.ry * std::sin(a);
    visit(fromX, fromY, toX, toY);
    fromX = toX;
    fromY = toY;
  }
  visit(fromX, fromY, x2, y2);
}
