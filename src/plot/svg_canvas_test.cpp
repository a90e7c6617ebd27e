/*
 * These tests pin the exact text the SVG canvas produces: how numbers and names are spelled, the
 * element each aperture kind flashes, and how strokes join into one path. Strings are compared
 * character by character, so a change of attribute order or rounding shows up here. Layers are
 * driven in the order the canvas needs, select before flash or line.
 */
#include "plot/svg_canvas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SvgCanvas, NumbersAreWholeMillionthsWithoutTrailingZeros) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0, "0"},
               {-0.0, "0"},
               {1, "1"},
               {-2.5, "-2.5"},
               {0.0000005, "0.000001"},
               {-0.0000005, "-0.000001"},
               {0.0000004, "0"},
               {1.2345675, "1.234568"},
               {123456.1, "123456.1"},
               {std::nan(""), "0"},
               {1e13, "10000000000000.000000"}};
  // The halfway value 0.0000005 goes away from zero in both signs, while 0.0000004 gives a plain 0
  // and NaN also becomes 0.
  for (const auto& c : cases) EXPECT_EQ(svgNumber(c.value), c.text) << c.value;
}

TEST(SvgCanvas, TextIsEscapedForXml) {
  EXPECT_EQ(xmlText("a<b>&\"c\""), "a&lt;b&gt;&amp;&quot;c&quot;");
  EXPECT_EQ(xmlText("tab\there\x01\x7f"), "tab\there??");
  // UTF-8 stays; a text that is not UTF-8 is read as Windows-1252.
  EXPECT_EQ(xmlText("\xc2\xb5m"), "\xc2\xb5m");
  EXPECT_EQ(xmlText("\xb5m \x80"), "\xc2\xb5m \xe2\x82\xac");
  // A three-byte sequence cut after two bytes is not UTF-8, so both bytes are read as Windows-1252
  // characters.
  EXPECT_EQ(xmlText("\xe2\x82"), "\xc3\xa2\xe2\x80\x9a");
}

// Each aperture kind flashes as its outline, centred at the flash, y turned
// down; lines continue one path while the pen stays.
TEST(SvgCanvas, FlashesAndLinesOfALayer) {
  // The long side is sizes[1] + sizes[2], here 0.03 + 0.05 = 0.08, and is centred on the flash: 1
  // - 0.04 = 0.96.
  const struct {
    int kind;
    int orientation;
    double sizes[4];
    const char* element;
  } cases[] = {
      {APERTURE_CIRCLE, 0, {0.05, 0, 0, 0}, "<circle cx=\"1\" cy=\"-2\" r=\"0.025\"/>"},
      {APERTURE_SQUARE, 1, {0.04, 0, 0, 0},
       "<rect x=\"0.98\" y=\"-2.02\" width=\"0.04\" height=\"0.04\"/>"},
      {APERTURE_RECTANGLE, 0, {0.02, 0.03, 0.05, 0},
       "<rect x=\"0.96\" y=\"-2.01\" width=\"0.08\" height=\"0.02\"/>"},
      {APERTURE_RECTANGLE, 1, {0.02, 0.03, 0.05, 0},
       "<rect x=\"0.99\" y=\"-2.04\" width=\"0.02\" height=\"0.08\"/>"},
      {APERTURE_OBROUND, 0, {0.02, 0.03, 0.05, 0},
       "<rect x=\"0.96\" y=\"-2.01\" width=\"0.08\" height=\"0.02\" rx=\"0.01\" ry=\"0.01\"/>"},
      {APERTURE_ROUNDED_RECTANGLE, 0, {0.02, 0.03, 0.05, 0.005},
       "<rect x=\"0.96\" y=\"-2.01\" width=\"0.08\" height=\"0.02\" rx=\"0.005\" ry=\"0.005\"/>"},
      // A radius past half the short side: the macro's bars and circles.
      {APERTURE_ROUNDED_RECTANGLE, 0, {0.02, 0.03, 0.05, 0.015},
       "<rect x=\"0.96\" y=\"-2.005\" width=\"0.08\" height=\"0.01\"/>"},
      {APERTURE_OCTAGON, 0, {0.1, 0, 0, 0}, "<polygon points=\"1.05,-2.020711 "},
  };
  for (const auto& c : cases) {
    SvgLayer layer;
    Aperture aperture;
    aperture.dcode = 10;
    aperture.kind = c.kind;
    aperture.orientation = c.orientation;
    for (int i = 0; i < 4; ++i) aperture.sizes[i] = c.sizes[i];
    layer.select(aperture);
    layer.flash(1, 2);
    // Only the start must match, so the octagon is checked by its first corner: 0.05 * tan(22.5°)
    // = 0.020711.
    EXPECT_EQ(layer.elements().find(c.element), 0u) << c.kind << " " << layer.elements();
  }

  SvgLayer layer;
  Aperture pen;
  pen.dcode = 11;
  pen.kind = APERTURE_CIRCLE;
  pen.sizes[0] = 0.01;
  EXPECT_LE(layer.line(0, 0, 1, 1), 0);  // no pen yet
  layer.select(pen);
  EXPECT_GT(layer.rectangle(1, 1, 0, 0), 0);
  // The path goes on with L5,-5 instead of a new M.
  layer.line(5, 5, 0, 0);  // ends where the pen stands: drawn backwards
  EXPECT_EQ(layer.elements(),
            "<path fill=\"none\" stroke=\"currentColor\" stroke-width=\"0.01\" "
            "d=\"M0,0L1,0L1,-1L0,-1L0,0L5,-5\"/>\n");
  // Half the pen's width, 0.005, is added around the points, and y points up here.
  EXPECT_DOUBLE_EQ(layer.bounds().minX, -0.005);
  EXPECT_DOUBLE_EQ(layer.bounds().maxY, 5.005);
}

}  // namespace
