#include "library/pad_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/test_support.h"

namespace {

using test_support::pad;

Outline at(const Pad& p, double x, double y, uint32_t angle = 0) {
  Outline o;
  EXPECT_TRUE(padOutline(p, x, y, angle, o));
  return o;
}

}  // namespace

// The sides Plot flashes an oblong pad with: lengths along x, width along y,
// swapped at a quarter turn only (45 degrees draws as 0).
TEST(PadGeometry, OblongPadsTurnByWholeQuarters) {
  const Pad rect = pad(SHAPE_RECT, 0.02, 0.03, 0.01);
  struct Case {
    uint32_t angle;
    double halfX, halfY;
  } cases[] = {{0, 0.02, 0.01}, {90, 0.01, 0.02}, {180, 0.02, 0.01}, {270, 0.01, 0.02},
               {45, 0.02, 0.01}};
  for (const Case& c : cases) {
    const Outline o = at(rect, 1, 2, c.angle);
    EXPECT_NEAR(o.maxX - 1, c.halfX, 1e-12) << c.angle;
    EXPECT_NEAR(o.maxY - 2, c.halfY, 1e-12) << c.angle;
    EXPECT_NEAR(1 - o.minX, c.halfX, 1e-12) << c.angle;
  }
  EXPECT_FALSE(padTurned(SHAPE_ROUND, 90));
  EXPECT_FALSE(padTurned(SHAPE_OCTAGON, 90));
  EXPECT_TRUE(padTurned(SHAPE_OVAL, 270));
  const PadExtent extent = padExtent(SHAPE_RECT, 0.02, 0.04, true);
  EXPECT_EQ(extent.across, 0.02);
  EXPECT_EQ(extent.up, 0.04);
}

// Distances between pad outlines, edge to edge: apart, touching, overlapping,
// with the round parts of ovals, rounded rectangles and circles, the corners
// of octagons, and pen strokes.
TEST(PadGeometry, GapsBetweenOutlines) {
  const Outline a = at(pad(SHAPE_SQUARE, 0.02), 0, 0);
  EXPECT_NEAR(outlineGap(a, at(pad(SHAPE_SQUARE, 0.02), 0.03, 0)), 0.01, 1e-12);
  EXPECT_NEAR(outlineGap(a, at(pad(SHAPE_SQUARE, 0.02), 0.02, 0)), 0, 1e-12);
  EXPECT_LT(outlineGap(a, at(pad(SHAPE_SQUARE, 0.02), 0.015, 0)), -0.004);
  // Corner to corner on the diagonal.
  EXPECT_NEAR(outlineGap(a, at(pad(SHAPE_SQUARE, 0.02), 0.03, 0.03)), std::sqrt(2.0) * 0.01,
              1e-12);
  // Circles: centre distance less both radii.
  EXPECT_NEAR(outlineGap(at(pad(SHAPE_ROUND, 0.02), 0, 0), at(pad(SHAPE_ROUND, 0.01), 0.03, 0.04)),
              0.05 - 0.015, 1e-12);
  // An oval's round end and a rounded rectangle's corner.
  const Outline oval = at(pad(SHAPE_OVAL, 0.02, 0.02, 0.02), 0, 0);  // 0.04 by 0.02
  EXPECT_NEAR(outlineGap(oval, at(pad(SHAPE_ROUND, 0.02), 0.05, 0)), 0.02, 1e-12);
  EXPECT_NEAR(outlineGap(oval, at(pad(SHAPE_ROUND, 0.02), 0, 0.05)), 0.03, 1e-12);
  const Outline rounded = at(pad(SHAPE_ROUNDED_RECT, 0.02, 0.01, 0.01, 0.005), 0, 0);
  EXPECT_NEAR(outlineGap(rounded, at(pad(SHAPE_ROUND, 0), 0.02, 0.02)),
              std::sqrt(2.0) * 0.015 - 0.005, 1e-12);
  // An octagon's corner lies on the circle 1.0824 times its flats.
  const Outline octagon = at(pad(SHAPE_OCTAGON, 0.02), 0, 0);
  EXPECT_NEAR(octagon.maxX, 0.01 * OCTAGON_CORNER_FACTOR * std::cos(22.5 * DEG_TO_RAD), 1e-9);
  EXPECT_NEAR(outlineGap(octagon, at(pad(SHAPE_SQUARE, 0.02), 0.03, 0)), 0.01, 1e-6);
  // A stroke's pen counts: half its width from its line.
  const Outline stroke = strokeOutline(-0.1, 0.02, 0.1, 0.02, 0.004);
  EXPECT_NEAR(outlineGap(stroke, a), 0.02 - 0.002 - 0.01, 1e-12);
  EXPECT_LT(outlineGap(strokeOutline(-0.1, 0, 0.1, 0, 0.001), a), 0);
  // Nothing drawn: no outline.
  Outline none;
  EXPECT_FALSE(padOutline(pad(SHAPE_NONE, 0.02), 0, 0, 0, none));
  EXPECT_FALSE(padOutline(pad(SHAPE_ROUND, NAN), 0, 0, 0, none));
}
