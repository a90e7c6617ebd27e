#include "plot/footprint_render.h"
#include "plot/gerber_primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "plot/aperture_table.h"
#include "plot/gerber_canvas.h"
#include "testing/test_support.h"

namespace {

// A plot with every layer file in memory and a tiny font: 'R' is a vertical
// bar, '1' a bar along the baseline, 'L' a rising diagonal.
struct RenderFixture {
  test_support::MemoryStream layers[PLOT_LAYER_COUNT];
  StrokeFont font;
  PlotState plot;
  GerberCanvas canvas{plot.layerFiles};

  RenderFixture() {
    // D-codes 10 to 19 on every layer, circles of distinct sizes.
    for (ApertureList& list : plot.apertureLists) {
      for (int i = 1; i <= 10; ++i) {
        Aperture circle;
        circle.kind = APERTURE_CIRCLE;
        circle.sizes[0] = 0.001 * i;
        findOrAddAperture(list, circle);
      }
    }
    font.glyphs['R'].strokeCount = 1;
    font.glyphs['R'].strokes[0] = {0, 0, 0, 1};
    font.glyphs['1'].strokeCount = 1;
    font.glyphs['1'].strokes[0] = {0, 0, 1, 0};
    font.glyphs['L'].strokeCount = 1;
    font.glyphs['L'].strokes[0] = {0, 0, 1, 1};
    plot.font = &font;
    for (int i = 0; i < PLOT_LAYER_COUNT; ++i) plot.layerFiles[i].file = layers[i].handOver();
  }

  std::string text(int layer) {
    if (!plot.layerFiles[layer].file) return "";
    flushLayer(plot.layerFiles[layer]);
    fflush(plot.layerFiles[layer].file.get());
    return layers[layer].text();
  }
  void closeLayer(int layer) { plot.layerFiles[layer].file.reset(); }
};

Footprint box(const char* name, double width, double height) {
  Footprint f;
  f.name = name;
  f.selRect[0] = -width / 2;
  f.selRect[1] = -height / 2;
  f.selRect[2] = width / 2;
  f.selRect[3] = height / 2;
  return f;
}

struct Point {
  double x, y;
};

// The end points of every draw command, in millionths, starting from the
// last move before them.
std::vector<Point> drawnPoints(const std::string& gerber) {
  std::vector<Point> points;
  std::istringstream lines(gerber);
  std::string line;
  double x = 0, y = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == 'G') continue;
    const char* p = line.c_str();
    if (*p == 'X') x = strtod(p + 1, const_cast<char**>(&p));
    if (*p == 'Y') y = strtod(p + 1, const_cast<char**>(&p));
    points.push_back({x, y});
  }
  return points;
}

}  // namespace

TEST(FootprintLabel, NumbersLaterCopies) {
  Footprint f = box("R1", 0.1, 0.04);
  EXPECT_EQ(footprintLabel(f, 0), "R1");
  EXPECT_EQ(footprintLabel(f, 1), "R1 (2)");
  EXPECT_EQ(footprintLabel(f, 2), "R1 (3)");
}

TEST(CellWidth, WiderOfBoxAndLabel) {
  EXPECT_DOUBLE_EQ(cellWidth(box("ABCDEFGHIJ", 0.2, 0.1), 0), 0.25);
  EXPECT_DOUBLE_EQ(cellWidth(box("AB", 0.2, 0.1), 0), 0.2);
  // "ABCDEFGH (2)": 12 characters
  EXPECT_DOUBLE_EQ(cellWidth(box("ABCDEFGH", 0.2, 0.1), 1), 0.3);
}

TEST(RenderFootprint, FirstFootprintOnTheTopLayer) {
  RenderFixture fx;
  Footprint r1 = box("R1", 0.1, 0.04);
  FootprintApertures codes;
  codes.labelDcode = 10;
  resetLayoutForMeasuring(fx.plot.layout);
  measureFootprint(fx.plot, r1, 0);
  resetLayoutForPlacing(fx.plot.layout);
  plotFootprint(fx.plot, fx.canvas, r1, codes, 0);
  EXPECT_EQ(fx.text(LAYER_TOP),
            "\nG04 R1 *\nG54D10*\n\n"
            "X0Y0D02*\nX100000D01*\nY40000D01*\nX0D01*\nY0D01*\n"
            "X0Y-40000D02*\nY-15000D01*\n"
            "X25000Y-40000D02*\nX42500D01*\n");
  // No reference pen, no pins: nothing else anywhere.
  for (int layer = LAYER_INNER; layer < PLOT_LAYER_COUNT; ++layer) {
    EXPECT_EQ(fx.text(layer), "") << plotLayerName(layer);
  }
  EXPECT_DOUBLE_EQ(fx.plot.layout.cursorX, 0.15);
}

TEST(SheetLayout, RowsBreakAtThePlotWidth) {
  PlotState plot;
  resetLayoutForMeasuring(plot.layout);
  const double heights[] = {0.5, 0.2, 0.3, 0.1, 0.1, 0.1, 0.1, 0.4, 0.6, 0.2};
  std::vector<Footprint> cells;
  for (double h : heights) cells.push_back(box("F", 1.0, h));
  for (const Footprint& f : cells) measureFootprint(plot, f, 0);

  const SheetLayout& layout = plot.layout;
  // Seven 1.0 in cells fit in 7.695 in; the eighth would need 8.4.
  ASSERT_EQ(layout.rowCount, 2u);
  EXPECT_DOUBLE_EQ(layout.rowUsedWidth[0], 7 * 1.05);
  EXPECT_DOUBLE_EQ(layout.rowUsedWidth[1], 3 * 1.05);
  EXPECT_DOUBLE_EQ(layout.widestRow, 7 * 1.05);
  EXPECT_DOUBLE_EQ(layout.rowHeight[0], 0.5);
  EXPECT_DOUBLE_EQ(layout.rowHeight[1], 0.6);
  EXPECT_DOUBLE_EQ(layout.rowBaseline[0], 0);
  EXPECT_DOUBLE_EQ(layout.rowBaseline[1], -0.7);

  // Placing walks the same rows.
  RenderFixture fx;
  fx.plot.layout = layout;
  resetLayoutForPlacing(fx.plot.layout);
  FootprintApertures codes;
  codes.labelDcode = 10;
  for (size_t i = 0; i < cells.size(); ++i) {
    plotFootprint(fx.plot, fx.canvas, cells[i], codes, 0);
    EXPECT_EQ(fx.plot.layout.currentRow, i < 7 ? 0u : 1u) << i;
  }
  EXPECT_DOUBLE_EQ(fx.plot.layout.cursorY, -0.7);
  // The eighth box starts row 1 at x = 0 on its baseline.
  const std::string top = fx.text(LAYER_TOP);
  EXPECT_NE(top.find("\nG04 F *X0Y-700000D02*\n"), std::string::npos) << top;
}

TEST(SheetLayout, EveryRowLiesBelowTheOneBefore) {
  PlotState plot;
  plot.plotWidth = 1.0;
  resetLayoutForMeasuring(plot.layout);
  // Each cell fills a row of its own; the third row's footprint is flat.
  std::vector<Footprint> cells = {box("A", 0.9, 0.2), box("B", 0.9, 0.3), box("C", 0.9, 0),
                                  box("D", 0.9, 0.1)};
  for (const Footprint& f : cells) measureFootprint(plot, f, 0);
  ASSERT_EQ(plot.layout.rowCount, 4u);
  EXPECT_DOUBLE_EQ(plot.layout.rowBaseline[1], -0.4);
  EXPECT_DOUBLE_EQ(plot.layout.rowBaseline[2], -0.5);
  EXPECT_DOUBLE_EQ(plot.layout.rowBaseline[3], -0.7);
}

TEST(SheetLayout, HasNoRowLimit) {
  PlotState plot;
  resetLayoutForMeasuring(plot.layout);
  Footprint wide = box("W", 10.0, 0.1);  // wider than the sheet: a row each
  for (int i = 0; i < 1500; ++i) measureFootprint(plot, wide, 0);
  EXPECT_EQ(plot.layout.rowCount, 1500u);
  EXPECT_NEAR(plot.layout.rowBaseline[1499], -1499 * 0.2, 1e-9);
  resetLayoutForPlacing(plot.layout);
  GerberCanvas canvas(plot.layerFiles);  // no files: nothing is drawn
  for (int i = 0; i < 1500; ++i) plotFootprint(plot, canvas, wide, FootprintApertures(), 0);
  EXPECT_EQ(plot.layout.currentRow, 1499u);
}

TEST(SheetLayout, DuplicatesTakeCellsOnlyWhenAllowed) {
  for (bool allowed : {false, true}) {
    PlotState plot;
    plot.allowDuplicatePlots = allowed;
    resetLayoutForMeasuring(plot.layout);
    Footprint f = box("ABCDEFGH", 0.1, 0.1);
    measureFootprint(plot, f, 0);
    measureFootprint(plot, f, 1);
    // 8 characters, then "ABCDEFGH (2)" with 12.
    EXPECT_DOUBLE_EQ(plot.layout.rowUsedWidth[0], allowed ? 0.25 + 0.35 : 0.25) << allowed;
  }
}

TEST(OutlineArc, QuarterEllipsesBulgeToTheSideOfTheirStyle) {
  // Style 1 turns clockwise, so it bows out to the left of its travel; other
  // styles bow out to the right.
  struct Case {
    double x1, y1, x2, y2;
  } directions[] = {{0, 0, 1, 2}, {1, 0, 0, 2}, {1, 2, 0, 0}, {0, 2, 1, 0}};
  for (const Case& d : directions) {
    for (uint32_t style : {1u, 2u, 7u}) {
      RenderFixture fx;
      Polyline line;
      line.x = d.x1;
      line.y = d.y1;
      line.corners = {{d.x2, d.y2, style}};
      Footprint f;
      f.polylines.push_back(line);
      FootprintApertures codes;
      codes.polylineDcodes = {10};
      renderFootprint(fx.plot, fx.canvas, f, codes, 0, 0, 0);
      std::vector<Point> points = drawnPoints(fx.text(LAYER_SILK));
      ASSERT_EQ(points.size(), 19u) << style;  // the move and 18 draws
      EXPECT_EQ(points.front().x, d.x1 * 1e6);
      EXPECT_EQ(points.front().y, d.y1 * 1e6);
      EXPECT_EQ(points.back().x, d.x2 * 1e6);
      EXPECT_EQ(points.back().y, d.y2 * 1e6);
      const double ux = d.x2 - d.x1, uy = d.y2 - d.y1;
      const double rx = std::fabs(ux), ry = std::fabs(uy);
      for (size_t k = 1; k + 1 < points.size(); ++k) {
        const double px = points[k].x / 1e6 - d.x1, py = points[k].y / 1e6 - d.y1;
        const double side = ux * py - uy * px;  // > 0: left of the travel
        EXPECT_EQ(side > 0, style == 1) << d.x1 << "," << d.y1 << " style " << style;
        // On the ellipse whose centre is the corner the arc bows away from.
        const double cx = side > 0 ? (uy * ux > 0 ? ux : 0) : (uy * ux > 0 ? 0 : ux);
        const double cy = side > 0 ? (uy * ux > 0 ? 0 : uy) : (uy * ux > 0 ? uy : 0);
        const double e = std::pow((px - cx) / rx, 2) + std::pow((py - cy) / ry, 2);
        EXPECT_NEAR(e, 1.0, 1e-5) << k;
      }
    }
  }
}

TEST(OutlineArc, UnitArcFirstPoints) {
  // From (0, 0) to (1, 1): style 1 first reaches (1 - cos 5°, sin 5°).
  for (uint32_t style : {1u, 2u}) {
    RenderFixture fx;
    Polyline line;
    line.corners = {{1, 1, style}};
    Footprint f;
    f.polylines.push_back(line);
    FootprintApertures codes;
    codes.polylineDcodes = {10};
    renderFootprint(fx.plot, fx.canvas, f, codes, 0, 0, 0);
    const std::string silk = fx.text(LAYER_SILK);
    const char* start = style == 1 ? "\nG54D10*\n\nX0Y0D02*\nX3805Y87156D01*\nX15192Y173648D01*\n"
                                   : "\nG54D10*\n\nX0Y0D02*\nX87156Y3805D01*\nX173648Y15192D01*\n";
    EXPECT_EQ(silk.compare(0, strlen(start), start), 0) << silk;
  }
}

TEST(OutlineArc, SidesWithAnEqualCoordinateAreStraight) {
  RenderFixture fx;
  Polyline line;
  line.x = 0;
  line.y = 0;
  // Up with an arc style, across with an arc style, then closed with style 1
  // along the diagonal back to the start.
  line.corners = {{0, 1, 1}, {1, 1, 2}};
  line.closed = 1;
  line.closeStyle = 0;
  Footprint f;
  f.polylines.push_back(line);
  FootprintApertures codes;
  codes.polylineDcodes = {11};
  renderFootprint(fx.plot, fx.canvas, f, codes, 0, 0, 0);
  EXPECT_EQ(fx.text(LAYER_SILK),
            "\nG54D11*\n\nX0Y0D02*\nY1000000D01*\nX1000000D01*\nX0Y0D01*\n");
}

TEST(OutlineArc, ClosedWithoutCornersIsADotAtTheStart) {
  RenderFixture fx;
  Polyline line;
  line.x = 0.5;
  line.y = 0.25;
  line.closed = 1;
  line.closeStyle = 1;
  Footprint f;
  f.polylines.push_back(line);
  FootprintApertures codes;
  codes.polylineDcodes = {11};
  renderFootprint(fx.plot, fx.canvas, f, codes, 0, 0, 0);
  EXPECT_EQ(fx.text(LAYER_SILK), "\nG54D11*\n\nX500000Y250000D02*\nX500000D01*\n");
}

TEST(PinNameSize, FollowsPadAndHole) {
  struct Case {
    uint32_t shape;
    double width, len1, len2, hole;
    uint32_t angle;  // stored form
    int pins;
    double size;
    int turns;
  } cases[] = {
      {SHAPE_ROUND, 0.06, 0, 0, 0.04, 0, 1, 0.028, 0},     // through-hole: by the hole
      {SHAPE_ROUND, 0.05, 0, 0, 0, 0, 1, 0.025, 0},        // surface mount: half the pad
      {SHAPE_ROUND, 0.05, 0, 0, 0, 0, 81, 0.0125, 0},      // halved again on big parts
      {SHAPE_ROUND, 0.05, 0, 0, 0, 0, 80, 0.025, 0},
      {SHAPE_SQUARE, 0.01, 0, 0, 0, 0, 1, 0.007, 0},       // never below 0.007
      {SHAPE_ROUND, 0.2, 0, 0, 0, 0, 1, 0.04, 0},          // nor above 0.04
      {SHAPE_NONE, 0, 0, 0, 0.03, 0, 1, 0.021, 0},         // hole only
      {SHAPE_RECT, 0.06, 0.01, 0.01, 0, 0, 1, 0.014, 1},   // wide pad: along it
      {SHAPE_RECT, 0.06, 0.01, 0.01, 0, 270, 1, 0.014, 0}, // the same pin turned
      {SHAPE_OVAL, 0.02, 0.03, 0.03, 0, 0, 1, 0.014, 0},   // long pad
      {SHAPE_ROUNDED_RECT, 0.02, 0.03, 0.03, 0, 90, 1, 0.014, 1},
      {SHAPE_RECT, 0.06, 0.01, 0.01, 0.04, 0, 1, 0.014, 1}, // oblong pads ignore the hole
      {SHAPE_ROUND, 0.05, 0, 0, 0, 90, 1, 0.025, 0},       // round pads stay upright
  };
  for (const Case& c : cases) {
    Footprint f;
    f.pins.resize(static_cast<size_t>(c.pins));
    Pin& pin = f.pins[0];
    pin.pads.slot(SLOT_TOP_PAD).shape = c.shape;
    pin.pads.slot(SLOT_TOP_PAD).width = c.width;
    pin.pads.slot(SLOT_TOP_PAD).len1 = c.len1;
    pin.pads.slot(SLOT_TOP_PAD).len2 = c.len2;
    pin.holeDiameter = c.hole;
    pin.angle = c.angle;
    PinNameStyle style = pinNameSize(pin, SLOT_TOP_PAD, f, 1.0, 2.0);
    EXPECT_DOUBLE_EQ(style.size, c.size) << c.shape << " " << c.width << " " << c.angle;
    EXPECT_EQ(style.quarterTurns, c.turns) << c.shape << " " << c.width << " " << c.angle;
    // Turned names sit half their height to the right, upright ones below.
    EXPECT_DOUBLE_EQ(style.anchorX, c.turns ? 1.0 + c.size / 2 : 1.0);
    EXPECT_DOUBLE_EQ(style.anchorY, c.turns ? 2.0 : 2.0 - c.size / 2);
  }
}

TEST(RenderFootprint, PadsHolesAndPinNamesReachTheirLayers) {
  RenderFixture fx;
  Footprint f = box("U1", 0.2, 0.2);
  FootprintApertures codes;
  codes.pinNameDcode = 13;
  codes.bottomPinNameDcode = 10;
  f.pins.resize(2);
  codes.pins.resize(2);
  // Surface mount with top and bottom pads: named on both silkscreens.
  Pin& smd = f.pins[0];
  smd.name = "1";
  smd.x = 0.1;
  smd.y = 0.1;
  smd.pads.slot(SLOT_TOP_PAD) = test_support::pad(SHAPE_ROUND, 0.02);
  smd.pads.slot(SLOT_BOTTOM_PAD) = test_support::pad(SHAPE_ROUND, 0.02);
  codes.pins[0].topPadDcode = 11;
  codes.pins[0].bottomPadDcode = 12;
  // Through-hole: named on the top silkscreen only.
  Pin& th = f.pins[1];
  th.name = "R";
  th.x = -0.1;
  th.y = -0.1;
  th.holeDiameter = 0.01;
  th.pads.slot(SLOT_TOP_PAD) = test_support::pad(SHAPE_ROUND, 0.04);
  th.pads.slot(SLOT_INNER_PAD) = test_support::pad(SHAPE_ROUND, 0.04);
  th.pads.slot(SLOT_BOTTOM_PAD) = test_support::pad(SHAPE_ROUND, 0.04);
  codes.pins[1] = {11, 10, 12, 10};  // top, inner and bottom pad, hole
  renderFootprint(fx.plot, fx.canvas, f, codes, 0, 0, 0);

  // Footprint (0.1, 0.1) lands at (0.2, 0.2), (-0.1, -0.1) at the origin.
  EXPECT_EQ(fx.text(LAYER_TOP), "\nG04 U1 *\nG54D11*\n\nX200000Y200000D03*\nX0Y0D03*\n");
  EXPECT_EQ(fx.text(LAYER_INNER), "\nG54D10*\n\nX0Y0D03*\n");
  EXPECT_EQ(fx.text(LAYER_BOTTOM), "\nG54D12*\n\nX200000Y200000D03*\nX0Y0D03*\n");
  EXPECT_EQ(fx.text(LAYER_HOLES), "\nG54D10*\n\nX0Y0D03*\n");
  // '1' (a bar 0.007 long for a 0.01 name) centred on the pad; 'R' (a bar
  // 0.007 high for the 0.007 minimum) centred below the hole's centre.
  EXPECT_EQ(fx.text(LAYER_SILK),
            "\nG54D13*\n\nX196500Y195000D02*\nX203500D01*\n"
            "X-2450Y-3500D02*\nY3500D01*\n");
  // Mirrored: the bar is drawn from its far end.
  EXPECT_EQ(fx.text(LAYER_BSILK), "\nG54D10*\n\nX203500Y195000D02*\nX196500D01*\n");
}

TEST(RenderFootprint, SilkElementsInOrder) {
  RenderFixture fx;
  Footprint f = box("X", 1.0, 1.0);  // selection (-0.5, -0.5) to (0.5, 0.5)
  f.flags = FP_VALUE_TEXT | FP_CENTROID | FP_CENTROID_ANGLE | FP_GLUE;
  FootprintApertures codes;
  codes.refTextDcode = 10;
  f.refHeight = 0.1;
  f.refX = 0;
  f.refY = 0;
  codes.valueTextDcode = 10;
  f.valueHeight = 0.1;
  f.valueAngle = 90;
  f.valueX = -0.5;
  f.valueY = -0.5;
  codes.centroidDcode = 11;
  f.centroidX = 0.25;
  f.centroidY = 0.25;
  codes.angleDcode = 12;
  FootprintText mirrored;
  mirrored.text = "L";
  mirrored.height = 0.1;
  mirrored.mirror = 1;
  mirrored.x = 0.5;
  mirrored.y = 0.5;
  FootprintText penless = mirrored;  // no stroke width: no pen, not drawn
  f.texts = {mirrored, penless};
  codes.textDcodes = {10, 0};
  GlueSpot glue;
  glue.x = -0.25;
  glue.y = 0.5;
  f.glueSpots = {glue};
  codes.glueDcodes = {14};
  renderFootprint(fx.plot, fx.canvas, f, codes, 0, 0, 0);
  EXPECT_EQ(fx.text(LAYER_SILK),
            // REF: the 'R' bar at the footprint origin (0.5, 0.5).
            "\nG54D10*\n\nX500000Y500000D02*\nY600000D01*\n"
            // VALUE turned a quarter at (0, 0): of its letters only 'L' has a
            // glyph, and the leading 'V' and 'A' set no step, so it is drawn
            // at the anchor, rising toward -x.
            "X0Y0D02*\nX-100000Y70000D01*\n"
            // Centroid, then the angle pointer at the same point.
            "\nG54D11*\n\nX750000Y750000D03*\n"
            "\nG54D12*\n\nX750000Y750000D03*\n"
            // The mirrored free text at (1, 1): 'L' falls within its box.
            "\nG54D10*\n\nX1070000Y1000000D02*\nX1000000Y1100000D01*\n"
            "\nG54D14*\n\nX250000Y1000000D03*\n");
}

TEST(RenderFootprint, ElementsWithoutSelectablePensAreLeftOut) {
  RenderFixture fx;
  Footprint f = box("P", 0.1, 0.1);
  FootprintApertures codes;
  codes.labelDcode = 10;
  f.pins.resize(1);
  codes.pins.resize(1);
  f.pins[0].pads.slot(SLOT_TOP_PAD) = test_support::pad(SHAPE_ROUND, 0.02);
  // Beyond the D-codes a file can select: flashing it would use the label's
  // aperture instead.
  codes.pins[0].topPadDcode = 1000;
  codes.pinNameDcode = 0;
  renderFootprint(fx.plot, fx.canvas, f, codes, 0, 0, 0);
  EXPECT_EQ(fx.text(LAYER_TOP).find("D03*"), std::string::npos) << fx.text(LAYER_TOP);
  EXPECT_EQ(fx.text(LAYER_SILK), "");
}

TEST(RenderFootprint, LayersWithoutFilesAreSkipped) {
  RenderFixture fx;
  fx.closeLayer(LAYER_SILK);
  fx.closeLayer(LAYER_TOP);
  Footprint f = box("R1", 0.1, 0.1);
  FootprintApertures codes;
  codes.labelDcode = 10;
  codes.refTextDcode = 10;
  f.refHeight = 0.05;
  renderFootprint(fx.plot, fx.canvas, f, codes, 0, 0, 0);
  drawSheetFrame(fx.plot, fx.canvas);
  EXPECT_EQ(fx.text(LAYER_INNER), "");
}

TEST(DrawSheetFrame, FramesEveryRowAndTitlesTheSheet) {
  RenderFixture fx;
  fx.plot.plotWidth = 1.0;
  fx.plot.framePenDcode = 11;
  fx.plot.titlePenDcode = 12;
  fx.plot.plotMaskText = "Plot Mask = R*";
  fx.plot.libraryFileName = "parts.fpl";
  resetLayoutForMeasuring(fx.plot.layout);
  Footprint a = box("A", 0.5, 0.2), b = box("B", 0.8, 0.3);
  measureFootprint(fx.plot, a, 0);
  measureFootprint(fx.plot, b, 0);  // row 1, baseline -0.4
  drawSheetFrame(fx.plot, fx.canvas);
  // Top 0.3 above row 0's 0.2; bottom 0.2 below -0.4; right edge 0.15 past
  // the widest row's 0.85. Of the mask text only 'R' has a glyph: eight
  // pitches of 0.037 right of -0.1 (the leading "Plot" sets no step). The
  // title's 'L', 0.075 high, starts 0.1 in left of the first column.
  EXPECT_EQ(fx.text(LAYER_SILK),
            "\nG54D11*\n\nX-150000Y-600000D02*\nX1000000D01*\nY500000D01*\nX-150000D01*\n"
            "Y-600000D01*\n"
            "X196000Y300000D02*\nY337000D01*\n"
            "\nG54D12*\n\nX-100000Y375000D02*\nX-47500Y450000D01*\n");
}

namespace {

// A second canvas: records what each layer is asked to draw, with the shape
// and size of the selected aperture, as a picture writer would need them.
class RecordingCanvas final : public Canvas {
 public:
  struct Layer final : LayerCanvas {
    std::string log;
    void remark(const std::string& text) override { log += "remark " + text + "\n"; }
    void select(const Aperture& a) override {
      char text[96];
      snprintf(text, sizeof text, "select D%d kind %d turn %d %g %g %g\n", a.dcode, a.kind,
               a.orientation, a.sizes[0], a.sizes[1] + a.sizes[2], a.sizes[3]);
      log += text;
    }
    void flash(double x, double y) override { log += point("flash", x, y); }
    int line(double, double, double x2, double y2) override {
      log += point("line to", x2, y2);
      return 1;
    }
    int rectangle(double x1, double y1, double x2, double y2) override {
      log += point("rectangle", x1, y1) + point("  to", x2, y2);
      return 1;
    }
    static std::string point(const char* what, double x, double y) {
      char text[64];
      snprintf(text, sizeof text, "%s %g %g\n", what, x, y);
      return text;
    }
  };
  LayerCanvas& layer(int plotLayer) override { return layers[plotLayer]; }
  Layer layers[PLOT_LAYER_COUNT];
};

}  // namespace

TEST(RenderFootprint, AnotherCanvasGetsEachAperturesShapeAndSize) {
  PlotState plot;
  StrokeFont font;  // no glyphs: texts draw nothing
  plot.font = &font;
  Footprint f = box("U2", 0.2, 0.1);
  f.pins.resize(1);
  f.pins[0].x = 0.05;
  f.pins[0].angle = 90;
  f.pins[0].pads.slot(SLOT_TOP_PAD) = test_support::pad(SHAPE_RECT, 0.02, 0.01, 0.03);
  const FootprintApertures codes = collectFootprintApertures(plot, f);
  for (ApertureList& list : plot.apertureLists) sortApertureList(list);
  RecordingCanvas canvas;
  renderFootprint(plot, canvas, f, codes, 0, 1, 2);
  EXPECT_EQ(canvas.layers[LAYER_TOP].log,
            "remark U2\n"
            "select D10 kind 1 turn 0 0.001 0 0\n"  // the label pen
            "rectangle 1 2\n  to 1.2 2.1\n"
            "select D11 kind 3 turn 1 0.02 0.04 0\n"
            "flash 1.15 2.05\n");
  EXPECT_EQ(canvas.layers[LAYER_INNER].log, "");
}
