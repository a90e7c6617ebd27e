/*
 * Turns pads and pen strokes into convex outlines of one to eight corners plus a radius, and
 * measures the gap between two of them. padOutline takes its sizes from padTurned and padExtent
 * and lays the corners down, then finish derives the bounding box from corners and radius.
 * outlineGap first looks for an axis that separates the bare polygons. Without one, the smallest
 * overlap gives a negative result; with one, the closest sides give the distance, and both radii
 * come off either way.
 */
#include "library/pad_geometry.h"

#include <algorithm>
#include <cmath>

bool padTurned(uint32_t shape, uint32_t pinAngle) {
  const bool oriented = shape == SHAPE_SQUARE || shape == SHAPE_RECT ||
                        shape == SHAPE_ROUNDED_RECT || shape == SHAPE_OVAL;
  // Integer division drops part quarters: a reduced angle of 135 gives 1 and turns, 45 gives 0 and
  // does not.
  return oriented && (reduceAngle(pinAngle) / 90) % 2 != 0;
}

PadExtent padExtent(uint32_t shape, double width, double lengths, bool turned) {
  PadExtent extent;
  // These shapes have a single size, so the lengths and the turn are ignored.
  if (shape == SHAPE_SQUARE || shape == SHAPE_ROUND || shape == SHAPE_OCTAGON) {
    extent.across = width;
    extent.up = width;
  } else {
    extent.across = turned ? width : lengths;
    extent.up = turned ? lengths : width;
  }
  return extent;
}

namespace {

// There is no bounds check: the arrays hold eight corners, and callers start from a count of 0.
void addCorner(Outline& outline, double x, double y) {
  outline.x[outline.corners] = x;
  outline.y[outline.corners] = y;
  ++outline.corners;
}

// Needs at least one corner and the final radius, so it runs last.
void finish(Outline& outline) {
  outline.minX = outline.maxX = outline.x[0];
  outline.minY = outline.maxY = outline.y[0];
  for (int i = 1; i < outline.corners; ++i) {
    outline.minX = std::min(outline.minX, outline.x[i]);
    outline.maxX = std::max(outline.maxX, outline.x[i]);
    outline.minY = std::min(outline.minY, outline.y[i]);
    outline.maxY = std::max(outline.maxY, outline.y[i]);
  }
  outline.minX -= outline.radius;
  outline.minY -= outline.radius;
  outline.maxX += outline.radius;
  outline.maxY += outline.radius;
}

// A rectangle of half sizes hx, hy round (x, y), widened by r; a side of
// size 0 makes it a segment or a point.
void rectangle(Outline& outline, double x, double y, double hx, double hy, double r) {
  outline.radius = r;
  if (hx == 0 && hy == 0) {
    addCorner(outline, x, y);
  } else if (hx == 0 || hy == 0) {
    // One half size is 0 here, so two opposite corners are the ends of the segment.
    addCorner(outline, x - hx, y - hy);
    addCorner(outline, x + hx, y + hy);
  } else {
    // The corners go round in order, because forEachAxis and outlineGap take neighbours in the
    // array as sides.
    addCorner(outline, x - hx, y - hy);
    addCorner(outline, x + hx, y - hy);
    addCorner(outline, x + hx, y + hy);
    addCorner(outline, x - hx, y + hy);
  }
}

}  // namespace

bool padOutline(const Pad& pad, double x, double y, uint32_t pinAngle, Outline& outline) {
  // Cleared first, so a refused pad leaves no corners and outlineGap treats it as infinitely far
  // away.
  outline.corners = 0;
  outline.radius = 0;
  if (pad.shape == SHAPE_NONE || pad.shape > SHAPE_OCTAGON) return false;
  // The lengths and radius are tested for every shape, even a round pad that uses neither.
  if (!std::isfinite(pad.width) || !std::isfinite(pad.len1 + pad.len2) ||
      !std::isfinite(pad.radius)) {
    return false;
  }
  const bool turned = padTurned(pad.shape, pinAngle);
  const PadExtent extent =
      padExtent(pad.shape, std::fabs(pad.width), std::fabs(pad.len1 + pad.len2), turned);
  const double hx = extent.across / 2, hy = extent.up / 2;
  switch (pad.shape) {
    case SHAPE_ROUND:
      rectangle(outline, x, y, 0, 0, hx);
      break;
    case SHAPE_SQUARE:
    case SHAPE_RECT:
      rectangle(outline, x, y, hx, hy, 0);
      break;
    case SHAPE_OVAL: {
      // The smaller half side becomes the radius, which makes one half size exactly 0. An oval of
      // 0.04 by 0.02 gets r = 0.01 and a segment from x - 0.01 to x + 0.01; equal sides leave a
      // single point, a circle.
      const double r = std::min(hx, hy);
      rectangle(outline, x, y, hx - r, hy - r, r);
      break;
    }
    case SHAPE_ROUNDED_RECT: {
      // The macro's crossed bars and corner circles; a radius past a half
      // side puts the circles' centres inside out, whose hull this is.
      const double r = std::fabs(pad.radius);
      rectangle(outline, x, y, std::fabs(hx - r), std::fabs(hy - r), r);
      break;
    }
    case SHAPE_OCTAGON: {
      // The corners at 22.5 + 45 k degrees, as Plot draws them.
      static const struct Unit {
        double x[8], y[8];
        Unit() {
          for (int k = 0; k < 8; ++k) {
            x[k] = std::cos((22.5 + 45.0 * k) * DEG_TO_RAD);
            y[k] = std::sin((22.5 + 45.0 * k) * DEG_TO_RAD);
          }
        }
      } unit;
      // A width of 0.02 puts the corners about 0.0108 from the centre, which leaves the flats at
      // 0.01.
      const double corner = std::fabs(pad.width) * OCTAGON_CORNER_FACTOR / 2;
      for (int k = 0; k < 8; ++k) addCorner(outline, x + corner * unit.x[k], y + corner * unit.y[k]);
      break;
    }
    default:
      return false;
  }
  finish(outline);
  return true;
}

Outline strokeOutline(double x1, double y1, double x2, double y2, double width) {
  Outline outline;
  outline.radius = std::fabs(width) / 2;
  addCorner(outline, x1, y1);
  // A stroke that ends where it starts stays one corner, a round dot as wide as the pen.
  if (x1 != x2 || y1 != y2) addCorner(outline, x2, y2);
  finish(outline);
  return outline;
}

namespace {

// Projects the point onto the line and clamps t to 0..1, so a point beyond an end measures to that
// end. A segment of no length uses t = 0, its single point.
double pointSegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
  t = std::max(0.0, std::min(1.0, t));
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Checks only the four end points against the opposite segment, which is enough only when the
// segments do not cross. outlineGap calls it only after finding a separating axis.
double segmentDistance(double ax, double ay, double bx, double by, double cx, double cy,
                       double ex, double ey) {
  return std::min(std::min(pointSegmentDistance(ax, ay, cx, cy, ex, ey),
                           pointSegmentDistance(bx, by, cx, cy, ex, ey)),
                  std::min(pointSegmentDistance(cx, cy, ax, ay, bx, by),
                           pointSegmentDistance(ex, ey, ax, ay, bx, by)));
}

// The overlap of the two polygons' shadows on the axis (nx, ny); negative
// when the axis separates them.
double overlapOn(const Outline& a, const Outline& b, double nx, double ny) {
  double aMin = INFINITY, aMax = -INFINITY, bMin = INFINITY, bMax = -INFINITY;
  for (int i = 0; i < a.corners; ++i) {
    const double p = a.x[i] * nx + a.y[i] * ny;
    aMin = std::min(aMin, p);
    aMax = std::max(aMax, p);
  }
  for (int i = 0; i < b.corners; ++i) {
    const double p = b.x[i] * nx + b.y[i] * ny;
    bMin = std::min(bMin, p);
    bMax = std::max(bMax, p);
  }
  // Shadows of -0.01 to 0.01 and 0.02 to 0.04 give 0.01 - 0.02 = -0.01, a gap; shadows that just
  // touch give 0.
  return std::min(aMax, bMax) - std::max(aMin, bMin);
}

// Every axis that can separate two convex polygons: the normal of each side,
// and for a segment or a point also its direction and the line between the
// centres.
template <typename Visit>
void forEachAxis(const Outline& a, const Outline& b, Visit visit) {
  for (const Outline* o : {&a, &b}) {
    const int n = o->corners;
    // A segment has one side; wrapping round would visit it twice.
    const int sides = n == 2 ? 1 : n;
    for (int i = 0; i < sides && n > 1; ++i) {
      const int j = (i + 1) % n;
      const double dx = o->x[j] - o->x[i], dy = o->y[j] - o->y[i];
      const double length = std::hypot(dx, dy);
      if (length == 0) continue;
      // Unit length makes the overlaps on different axes comparable as distances.
      visit(-dy / length, dx / length);
      if (n == 2) visit(dx / length, dy / length);
    }
  }
  double ax = 0, ay = 0, bx = 0, by = 0;
  for (int i = 0; i < a.corners; ++i) ax += a.x[i] / a.corners, ay += a.y[i] / a.corners;
  for (int i = 0; i < b.corners; ++i) bx += b.x[i] / b.corners, by += b.y[i] / b.corners;
  const double length = std::hypot(bx - ax, by - ay);
  if (length > 0) visit((bx - ax) / length, (by - ay) / length);
}

}  // namespace

double outlineGap(const Outline& a, const Outline& b) {
  if (a.corners == 0 || b.corners == 0) return INFINITY;
  bool separated = false;
  double depth = INFINITY;
  forEachAxis(a, b, [&](double nx, double ny) {
    const double overlap = overlapOn(a, b, nx, ny);
    // Touching polygons, with overlap 0, do not count as separated.
    if (overlap < 0) separated = true;
    depth = std::min(depth, overlap);
  });
  const double radii = a.radius + b.radius;
  // The depth stays infinite when no axis was visited, as for two circles on the same centre;
  // their gap is then minus both radii.
  if (!separated) return -(std::isfinite(depth) ? depth : 0) - radii;
  double distance = INFINITY;
  for (int i = 0; i < a.corners; ++i) {
    // With one corner the next one is itself, a segment of no length.
    const int i2 = (i + 1) % a.corners;
    for (int j = 0; j < b.corners; ++j) {
      const int j2 = (j + 1) % b.corners;
      distance = std::min(distance, segmentDistance(a.x[i], a.y[i], a.x[i2], a.y[i2], b.x[j],
                                                    b.y[j], b.x[j2], b.y[j2]));
    }
  }
  // Can still be negative: circles of radius 0.01 with centres 0.015 apart give -0.005.
  return distance - radii;
}
