/*
 * Builds small footprints by hand, passes them to kicad::exportFootprint and checks the returned
 * text, warnings and refusal. Input lengths are in inches with y pointing up. The expected text is
 * in millimetres with y negated, so 0.05 in reads as 1.27 and y = -0.1 in as 2.54. Most checks
 * look for a fragment of the text, so they depend on the exporter's exact spacing and order of
 * tokens. The elliptic outline is instead parsed back into numbers and measured against the curve.
 */
#include "kicad/kicad_footprint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "testing/test_support.h"

namespace {

using test_support::pad;

// Everything but the name and the pin keeps its default. The exporter still writes the texts and
// the courtyard rectangle around the pin, which is why callers search for pad fragments instead of
// comparing the whole text.
Footprint withPin(const Pin& pin) {
  Footprint fp;
  fp.name = "T";
  fp.pins.push_back(pin);
  return fp;
}

// The search resumes one character after each match, so overlapping matches would count too ("aa"
// is in "aaa" twice). Tokens such as "(pad " cannot overlap themselves, so for them the result is
// the number of items.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// An octagon takes a margin of 0 only. The paste, at the copper's 0.05 in, therefore joins the pad
// without a margin entry, while the mask at 0.054 in becomes a second pad of 1.3716 mm without a
// number.
TEST(KicadFootprint, OctagonIsARegularChamferedSquareAndAGrownOneItsOwnMaskPad) {
  Pin pin;
  pin.name = "1";
  pin.hasTopPad = 1;
  pin.pads.slot(SLOT_TOP_PAD) = pad(SHAPE_OCTAGON, 0.05);
  pin.flags = PIN_TOP_MASK | PIN_TOP_PASTE;
  pin.pads.slot(SLOT_TOP_MASK) = pad(SHAPE_OCTAGON, 0.054);
  pin.pads.slot(SLOT_TOP_PASTE) = pad(SHAPE_OCTAGON, 0.05);
  const std::string text = kicad::exportFootprint(withPin(pin), "T").text;
  EXPECT_NE(text.find("(pad \"1\" smd roundrect (at 0 0) (size 1.27 1.27) (layers \"F.Cu\" "
                      "\"F.Paste\") (roundrect_rratio 0) (chamfer_ratio 0.2928932188) (chamfer "
                      "top_left top_right bottom_left bottom_right))"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("(pad \"\" smd roundrect (at 0 0) (size 1.3716 1.3716) (layers \"F.Mask\")"),
            std::string::npos)
      << text;
}

TEST(KicadFootprint, MasksAreMarginsWhereTheShapeIsThePadGrown) {
  // The layer list tells the two outcomes apart: "F.Cu" "F.Mask" means the mask joined the copper
  // pad, "F.Mask" alone means it got a pad of its own. The margin is half the growth in width:
  // 0.03 to 0.034 in gives 0.002 in, or 0.0508 mm. The last two cases end in "))" to show that a
  // margin of 0 is not written.
  const struct {
    Pad copper, mask;
    const char* expected;  // in the pad's line, or the aperture pad's
  } cases[] = {
      // KiCad grows a rectangle with rounded corners: its own opening pad
      {pad(SHAPE_RECT, 0.03, 0.01, 0.02), pad(SHAPE_RECT, 0.034, 0.012, 0.022),
       "(pad \"\" smd rect (at 0 0) (size 0.8636 0.8636) (layers \"F.Mask\"))"},
      {pad(SHAPE_SQUARE, 0.03), pad(SHAPE_SQUARE, 0.034), "(layers \"F.Mask\")"},
      // ... and shrinks it to a rectangle
      {pad(SHAPE_RECT, 0.03, 0.01, 0.02), pad(SHAPE_RECT, 0.026, 0.008, 0.018),
       "(layers \"F.Cu\" \"F.Mask\") (solder_mask_margin -0.0508)"},
      {pad(SHAPE_ROUNDED_RECT, 0.03, 0.02, 0.02, 0.005),
       pad(SHAPE_ROUNDED_RECT, 0.034, 0.022, 0.022, 0.007),
       "(layers \"F.Cu\" \"F.Mask\") (roundrect_rratio 0.1666666667) "
       "(solder_mask_margin 0.0508)"},
      {pad(SHAPE_ROUNDED_RECT, 0.03, 0.02, 0.02, 0.005),
       pad(SHAPE_ROUNDED_RECT, 0.028, 0.019, 0.019, 0.004),
       "(layers \"F.Cu\" \"F.Mask\") (roundrect_rratio 0.1666666667) "
       "(solder_mask_margin -0.0254)"},
      // the radius not grown with the sides: KiCad's margin cannot say it
      {pad(SHAPE_ROUNDED_RECT, 0.03, 0.02, 0.02, 0.005),
       pad(SHAPE_ROUNDED_RECT, 0.034, 0.022, 0.022, 0.005), "(layers \"F.Mask\")"},
      // shrunk to a corner radius of 0: no longer a rounded rectangle
      {pad(SHAPE_ROUNDED_RECT, 0.03, 0.02, 0.02, 0.002),
       pad(SHAPE_ROUNDED_RECT, 0.026, 0.018, 0.018, 0), "(layers \"F.Mask\")"},
      {pad(SHAPE_OVAL, 0.03, 0.02, 0.02), pad(SHAPE_OVAL, 0.034, 0.022, 0.022),
       "(layers \"F.Cu\" \"F.Mask\") (solder_mask_margin 0.0508)"},
      {pad(SHAPE_RECT, 0.03, 0.01, 0.01), pad(SHAPE_RECT, 0.034, 0.01, 0.01),
       "(layers \"F.Mask\")"},
      {pad(SHAPE_ROUND, 0.03), pad(SHAPE_SQUARE, 0.03), "(layers \"F.Mask\")"},
      {pad(SHAPE_ROUND, 0.03), pad(SHAPE_ROUND, 0.036),
       "(layers \"F.Cu\" \"F.Mask\") (solder_mask_margin 0.0762)"},
      {pad(SHAPE_ROUND, 0.03), pad(SHAPE_ROUND, 0.03), "(layers \"F.Cu\" \"F.Mask\"))"},
      {pad(SHAPE_SQUARE, 0.03), pad(SHAPE_SQUARE, 0.03), "(layers \"F.Cu\" \"F.Mask\"))"},
  };
  for (const auto& c : cases) {
    Pin pin;
    pin.name = "1";
    pin.hasTopPad = 1;
    pin.pads.slot(SLOT_TOP_PAD) = c.copper;
    // The flag is what makes the exporter look at the mask slot; without it the opening would be
    // ignored and no case could match.
    pin.flags = PIN_TOP_MASK;
    pin.pads.slot(SLOT_TOP_MASK) = c.mask;
    const std::string text = kicad::exportFootprint(withPin(pin), "T").text;
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
}

// With a hole present, the plated pad takes the inner shape, here a 0.05 in circle. The bottom pad
// draws the same picture and joins it, while the square top pad becomes an SMD pad of the same
// number.
TEST(KicadFootprint, DifferingCopperBecomesPadsOfOneNumberAndAWarning) {
  Pin pin;
  pin.name = "7";
  pin.holeDiameter = 0.03;
  pin.hasTopPad = pin.hasInnerPad = pin.hasBottomPad = 1;
  pin.pads.slot(SLOT_TOP_PAD) = pad(SHAPE_SQUARE, 0.06);
  pin.pads.slot(SLOT_INNER_PAD) = pad(SHAPE_ROUND, 0.05);
  pin.pads.slot(SLOT_BOTTOM_PAD) = pad(SHAPE_ROUND, 0.05);
  const kicad::ExportedFootprint out = kicad::exportFootprint(withPin(pin), "T");
  // The front copper is not part of this pad, so no wildcard applies and the inner layers are
  // listed one by one. The trailing space separates In30.Cu from the "B.Cu" that follows.
  std::string inner;
  for (int i = 1; i <= 30; ++i) inner += "\"In" + std::to_string(i) + ".Cu\" ";
  EXPECT_NE(out.text.find("(pad \"7\" thru_hole circle (at 0 0) (size 1.27 1.27) (drill 0.762) "
                          "(layers " + inner + "\"B.Cu\"))"),
            std::string::npos)
      << out.text;
  EXPECT_NE(out.text.find("(pad \"7\" smd rect (at 0 0) (size 1.524 1.524) (layers \"F.Cu\"))"),
            std::string::npos)
      << out.text;
  ASSERT_EQ(out.warnings.size(), 1u);
  // The semicolon right after the 7 shows that the list of differing pins holds this one pin and
  // nothing after it.
  EXPECT_NE(out.warnings[0].find("pins 7;"), std::string::npos);

  // The same pads everywhere: one pad on every copper layer, no warning.
  pin.pads.slot(SLOT_TOP_PAD) = pad(SHAPE_ROUND, 0.05);
  // Top, inner and bottom now draw the same picture, so the front and back flags are set on the
  // plated pad itself and its layers collapse to *.Cu.
  const kicad::ExportedFootprint same = kicad::exportFootprint(withPin(pin), "T");
  EXPECT_EQ(count(same.text, "(pad "), 1);
  EXPECT_NE(same.text.find("(layers *.Cu)"), std::string::npos);
  EXPECT_TRUE(same.warnings.empty());
}

// The pin the import makes of a KiCad pad without a number is written back
// with the empty number; its messages still name it.
TEST(KicadFootprint, ThePinOfAnUnnumberedPadGetsItsEmptyNumberBack) {
  Pin smd;
  smd.name = "~";
  smd.hasTopPad = 1;
  smd.pads.slot(SLOT_TOP_PAD) = pad(SHAPE_ROUND, 0.05);
  const kicad::ExportedFootprint out = kicad::exportFootprint(withPin(smd), "T");
  EXPECT_NE(out.text.find("(pad \"\" smd circle (at 0 0) (size 1.27 1.27) (layers \"F.Cu\"))"),
            std::string::npos)
      << out.text;

  // The hole sends the same pin through the exporter's other branch, which sets the pad number
  // separately from the surface-mount one.
  Pin plated = smd;
  plated.holeDiameter = 0.03;
  const kicad::ExportedFootprint hole = kicad::exportFootprint(withPin(plated), "T");
  EXPECT_NE(hole.text.find("(pad \"\" thru_hole circle"), std::string::npos) << hole.text;
  EXPECT_EQ(hole.text.find("\"~\""), std::string::npos) << hole.text;
}

TEST(KicadFootprint, EllipticSidesAreSegmentsWithinTheToleranceAndCirclesArcs) {
  Footprint fp;
  fp.name = "E";
  Polyline line;
  line.width = 0.005;
  line.x = 0;
  line.y = 0;
  Corner ellipse;
  // The larger half-axis is 25.4 mm, so the step formula gives ceil((pi/2) / sqrt(8 * 0.001 /
  // 25.4)) = 89 segments.
  ellipse.x = 1.0;  // rx 1 in, ry 0.3 in, clockwise
  ellipse.y = 0.3;
  ellipse.sideStyle = 1;
  Corner circle;
  // From (1, 0.3) to (1.2, 0.1) both half-axes are 0.2 in, equal once rounded to nanometres, so
  // this side is written as one arc and adds no fp_line to the measurement below.
  circle.x = 1.2;
  circle.y = 0.1;
  circle.sideStyle = 2;
  line.corners = {ellipse, circle};
  fp.polylines.push_back(line);
  const std::string text = kicad::exportFootprint(fp, "E").text;
  EXPECT_EQ(count(text, "(fp_arc "), 1) << text;
  // The clockwise quarter from (0, 0) to (1, 0.3) has its centre at (1, 0);
  // every segment end lies on the ellipse and every segment middle within
  // the tolerance of it.
  std::regex segment(R"(\(fp_line \(start (\S+) (\S+)\) \(end (\S+) (\S+)\))");
  int segments = 0;
  double worst = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), segment), end; it != end; ++it) {
    // Undoes the export's conversion: millimetres back to inches, and y back to pointing up.
    const double x1 = std::stod((*it)[1]) / 25.4, y1 = -std::stod((*it)[2]) / 25.4;
    const double x2 = std::stod((*it)[3]) / 25.4, y2 = -std::stod((*it)[4]) / 25.4;
    // The normalised radius minus 1: 0 on the curve, negative inside it. Both ends of the side,
    // (0, 0) and (1, 0.3), give 0.
    const auto onEllipse = [](double x, double y) {
      return std::hypot((x - 1.0) / 1.0, y / 0.3) - 1.0;
    };
    // Rounding moves a coordinate by up to half a nanometre, about 2e-8 in. Divided by the
    // half-axis of 0.3 in, that is about 6.6e-8, which stays below the limit.
    EXPECT_NEAR(onEllipse(x2, y2), 0, 1e-7);  // ends rounded to 1 nm
    // Distance of the middle from the curve, through the normalised radius.
    const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    // The distance from the centre turns the relative deviation into a length along the ray, which
    // 25.4 then brings to millimetres.
    const double scale = std::hypot(mx - 1.0, my);
    worst = std::max(worst, std::fabs(onEllipse(mx, my)) * scale * 25.4);
    ++segments;
  }
  // A loose lower bound that also guards the next check: if the pattern matched nothing, worst
  // would stay 0 and pass.
  EXPECT_GT(segments, 18);
  EXPECT_LE(worst, kicad::ELLIPSE_TOLERANCE_MM + 1e-6);
}

// Three pins take three paths: a surface-mount pin with an inner pad, a hole without copper, and a
// pin with neither hole nor pad, which is dropped.
TEST(KicadFootprint, WarnsAboutWhatKicadCannotHold) {
  Pin smt;
  smt.name = "S";
  smt.hasTopPad = smt.hasInnerPad = 1;
  smt.pads.slot(SLOT_TOP_PAD) = pad(SHAPE_ROUND, 0.03);
  smt.pads.slot(SLOT_INNER_PAD) = pad(SHAPE_ROUND, 0.03);
  smt.flags = PIN_CONNECT;
  Pin bare;
  bare.name = "H";
  bare.holeDiameter = 0.04;
  Pin none;
  none.name = "N";
  Footprint fp = withPin(smt);
  fp.pins.push_back(bare);
  fp.pins.push_back(none);
  fp.flags = FP_CENTROID;
  fp.centroidX = 0.1;
  // The shared warnings are compared in order: the centroid's comes from the header, the hole's
  // while pins are written, and the connect values' after the last pin.
  const kicad::ExportedFootprint out = kicad::exportFootprint(fp, "T");
  std::string all;
  for (const std::string& w : out.warnings) all += w + "\n";
  for (const char* expected : {"pin S: the inner pad", "pin N has no pad"}) {
    EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
  }
  // Warnings that do not name a pin read the same for every footprint.
  EXPECT_EQ(out.sharedWarnings,
            (std::vector<std::string>{
                "the centroid is kept as the property \"Centroid\"; KiCad places a footprint "
                "by its origin",
                "holes without copper are written as non-plated holes, which have no number in "
                "KiCad",
                "the connect values of pins have no KiCad counterpart and are left out"}));
  // A non-plated hole has no number, as KiCad's own files write it.
  EXPECT_NE(out.text.find("(pad \"\" np_thru_hole circle (at 0 0) (size 1.016 1.016) "
                          "(drill 1.016)"),
            std::string::npos)
      << out.text;
  // No angle follows the position because FP_CENTROID_ANGLE is not set.
  EXPECT_NE(out.text.find("(property \"Centroid\" \"2.54 0\")"), std::string::npos);
}

TEST(KicadFootprint, ValueAndAReferenceCopyOnTheFabricationLayer) {
  Footprint fp;
  fp.name = "SO8";
  fp.refX = 0.1;
  fp.refHeight = 0.05;
  fp.refWidth = 0.005;
  fp.flags = FP_VALUE_TEXT;
  fp.valueY = -0.1;
  fp.valueHeight = 0.04;
  fp.valueWidth = 0.004;
  FootprintText text;
  text.text = "1";
  text.height = 0.03;
  fp.texts.push_back(text);
  const std::string out = kicad::exportFootprint(fp, "SO8").text;
  EXPECT_NE(out.find("(fp_text reference \"REF**\" (at 2.54 0) (layer \"F.SilkS\")\n"
                     "    (effects (font (size 1.27 1.27) (thickness 0.127))"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("(fp_text value \"SO8\" (at 0 2.54) (layer \"F.Fab\")\n"), std::string::npos);
  // The copy on F.Fab takes its position, height and stroke width from the reference fields, so it
  // has to match the silkscreen reference in all but kind, string and layer.
  EXPECT_NE(out.find("(fp_text user \"${REFERENCE}\" (at 2.54 0) (layer \"F.Fab\")\n"
                     "    (effects (font (size 1.27 1.27) (thickness 0.127))"),
            std::string::npos);
  EXPECT_NE(out.find("(fp_text user \"1\" (at 0 0) (layer \"F.SilkS\")"), std::string::npos);
}

// Lengths KiCad cannot hold refuse the footprint, naming the field; an
// elliptic side is never more than the bounded number of segments.
TEST(KicadFootprint, LengthsBeyondKicadRefuseTheFootprintAndSidesAreBounded) {
  // The largest signed 32-bit count of nanometres, expressed in inches.
  const double limitInches = 2147483647 * NM_TO_INCH;
  Footprint huge;
  huge.name = "H";
  Polyline line;
  line.width = 0.01;
  Corner far;
  far.x = far.y = 1e13 / 1000;  // 1e13 mil
  far.sideStyle = 1;
  line.corners = {far};
  huge.polylines.push_back(line);
  kicad::ExportedFootprint out = kicad::exportFootprint(huge, "H");
  // The exporter has already written the header and texts when it meets the bad corner; a refusal
  // clears them, so no partial file is returned.
  EXPECT_TRUE(out.text.empty());
  EXPECT_EQ(out.refusal, "outline 1 corner x (2.54e+11 mm) lies beyond what KiCad holds "
                         "(+-2147.483647 mm)");

  Pin pin;
  pin.name = "3";
  pin.hasTopPad = 1;
  pin.pads.slot(SLOT_TOP_PAD) = pad(SHAPE_ROUND, 0.05);
  pin.y = std::nan("");
  out = kicad::exportFootprint(withPin(pin), "T");
  EXPECT_EQ(out.refusal, "pin 3 position y is not a number");
  pin.y = 0;
  // Each half of the length fits by itself, but the pad's size uses their sum, about 4294.97 mm,
  // which does not.
  pin.pads.slot(SLOT_TOP_PAD) = pad(SHAPE_RECT, 0.05, limitInches, limitInches);
  out = kicad::exportFootprint(withPin(pin), "T");
  EXPECT_EQ(out.refusal.substr(0, 21), "pin 3 pad length (429") << out.refusal;

  // At the edge of what KiCad holds: written, the side in at most 256 segments.
  far.x = limitInches;
  far.y = -limitInches / 3;
  // The footprint holds its own copy of the corner, so changing far alone would have no effect.
  huge.polylines[0].corners = {far};
  out = kicad::exportFootprint(huge, "H");
  EXPECT_EQ(out.refusal, "");
  // The tolerance would ask for 814 segments at a half-axis of 2147 mm, so the bound decides the
  // number.
  EXPECT_EQ(count(out.text, "(fp_line "), kicad::MAX_ELLIPSE_SEGMENTS);
  // The last segment ends on the stored corner itself, not on a point computed from the angle, so
  // the limit is met to the nanometre.
  EXPECT_NE(out.text.find("(end 2147.483647 715.827882)"), std::string::npos);
}

}  // namespace
