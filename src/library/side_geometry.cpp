#include "library/side_geometry.h"

#include <cmath>

bool quarterEllipseOf(double x1, double y1, double x2, double y2, uint32_t style,
                      QuarterEllipse& arc) {
  if (style == 0 || x1 == x2 || y1 == y2) return false;
  const bool clockwise = style == 1;
  const bool right = x2 > x1;
  const bool above = y2 > y1;
  // Of the two corners of the ends' bounding box, the centre is the one the
  // arc bows away from.
  bool centreAtSecondX;  // centre (x2, y1), else (x1, y2)
  if (right && above) {
    centreAtSecondX = clockwise;
    arc.startDegrees = clockwise ? 180 : 270;
  } else if (!right && above) {
    centreAtSecondX = !clockwise;
    arc.startDegrees = clockwise ? 270 : 0;
  } else if (!right && !above) {
    centreAtSecondX = clockwise;
    arc.startDegrees = clockwise ? 0 : 90;
  } else {
    centreAtSecondX = !clockwise;
    arc.startDegrees = clockwise ? 90 : 180;
  }
  arc.cx = centreAtSecondX ? x2 : x1;
  arc.cy = centreAtSecondX ? y1 : y2;
  arc.rx = std::fabs(x2 - x1);
  arc.ry = std::fabs(y2 - y1);
  arc.sweepDegrees = clockwise ? -90 : 90;
  return true;
}
