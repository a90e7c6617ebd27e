// The outline of a pad as Plot draws it, shared by the Gerber and picture
// output and by the footprint checks: which way an oblong pad lies, its
// sizes along x and y, and its outline as a convex polygon widened by a
// radius, with the distance between two such outlines.
#pragma once

#include <cstdint>

#include "library/footprint.h"

// An octagonal pad is given across its flats; its corners lie on the circle
// this many times wider.
constexpr double OCTAGON_CORNER_FACTOR = 1.0823922;

// Whether a pad of this shape on a pin at this (stored) angle is drawn a
// quarter turn round: Plot turns square, oblong and rounded pads by whole
// quarters only, so 90 and 270 turn, 0, 180 (and 45) do not; the angle is
// first reduced as a signed one (-90 as 270).
bool padTurned(uint32_t shape, uint32_t pinAngle);

// The sizes along x and y of a pad drawn with `width` across and `lengths`
// (its two lengths added) along it; a square is width by width.
struct PadExtent {
  double across = 0;  // along x
  double up = 0;      // along y
};
PadExtent padExtent(uint32_t shape, double width, double lengths, bool turned);

// A convex polygon (1 to 8 corners: a point, a segment or a polygon)
// widened by `radius` all round. A circle is one corner and its radius, an
// oval a segment, a rounded rectangle its inner rectangle.
struct Outline {
  int corners = 0;
  double x[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  double y[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  double radius = 0;
  // Its bounding box.
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The outline of `pad` on a pin at (x, y) with the pin's stored angle; false
// for a slot without a shape (or a shape Plot does not draw).
bool padOutline(const Pad& pad, double x, double y, uint32_t pinAngle, Outline& outline);
// A pen stroke from (x1, y1) to (x2, y2) of the given width.
Outline strokeOutline(double x1, double y1, double x2, double y2, double width);

// The distance between the edges of two outlines: positive when they are
// apart, 0 when they touch, negative (by how deep) when they overlap.
double outlineGap(const Outline& a, const Outline& b);
