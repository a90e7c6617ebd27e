/*
 * Checks the importer by feeding it small footprint texts and comparing the resulting pins, pads,
 * openings, outlines, texts and warnings with values worked out by hand. Lengths go in as KiCad
 * millimetres with y pointing down, come out as inches with y pointing up, and are compared as
 * whole nanometres. Input that cannot be represented must give a refusal and no footprint. The
 * last test closes the loop with the exporter: it reads two library files, exports each footprint,
 * imports the text again and compares the result with the original.
 */
#include "kicad/kicad_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kicad/kicad_footprint.h"
#include "library/reader_test_support.h"
#include "library/writer.h"

namespace kicad {
namespace {

// Model lengths are inches held in floating point, so an exact comparison would trip over
// conversion noise. Rounding to whole nanometres removes it: 0.1 inch gives 2540000, which reads
// directly as 2.54 mm.
long long nm(double inches) { return std::llround(inches * INCH_TO_NM); }

// Wraps the items in a complete footprint of the newest accepted format version, so a test states
// only the pads or drawings it is about. The unclosed head and the final parenthesis belong
// together; the items must be balanced themselves.
ImportedFootprint import(const std::string& items) {
  return importFootprint("(footprint \"X\" (version 20211014) (layer \"F.Cu\")\n" + items + ")",
                         "X");
}

// Matches the start of a warning's kind, so a test need not repeat the whole fixed text. A kind
// shorter than `start` does not match, while an empty `start` would match any warning.
bool warned(const ImportedFootprint& result, const std::string& start) {
  for (const ImportWarning& warning : result.warnings) {
    if (warning.kind.compare(0, start.size(), start) == 0) return true;
  }
  return false;
}

// One pad for each way a pad can become pins: surface mount, plated hole, copper on both sides
// without a hole, bare hole, and a chamfered shape. The checks go by index, so they also rely on
// pins keeping the order of the pads in the text.
TEST(KicadImport, PadShapesSizesAndLayers) {
  const ImportedFootprint result = import(
      "(pad \"1\" smd roundrect (at -0.825 0.5 90) (size 0.8 0.95) (layers \"F.Cu\" \"F.Paste\" "
      "\"F.Mask\") (roundrect_rratio 0.25))\n"
      "(pad \"2\" thru_hole oval (at 2.54 0) (size 1.7 1.2) (drill 1) (layers *.Cu *.Mask))\n"
      "(pad \"3\" smd rect (at 0 0) (size 1 1) (layers F&B.Cu))\n"
      "(pad \"\" np_thru_hole circle (at 5 5) (size 3 3) (drill 3) (layers *.Cu *.Mask))\n"
      "(pad \"O\" thru_hole roundrect (at 0 3) (size 2 2) (drill 1) (layers *.Cu) "
      "(roundrect_rratio 0) (chamfer_ratio 0.2928932188134524) "
      "(chamfer top_left top_right bottom_left bottom_right))\n");
  // A refused footprint is a null pointer. The assertion ends the test before the dereference
  // below and prints the reason for the refusal.
  ASSERT_TRUE(result.footprint) << result.refusal;
  const Footprint& fp = *result.footprint;
  ASSERT_EQ(fp.pins.size(), 6u);  // pad 3 is a pin on each side
  const Pin& p1 = fp.pins[0];
  EXPECT_EQ(p1.name, "1");
  EXPECT_EQ(nm(p1.x), -825000);
  EXPECT_EQ(nm(p1.y), -500000);  // y turned up
  EXPECT_EQ(p1.angle, 90u);
  EXPECT_EQ(p1.pads[SLOT_TOP_PAD].shape, SHAPE_ROUNDED_RECT);
  // The pad's first size runs along it and the second across it, so (size 0.8 0.95) gives a width
  // of 0.95 mm and a length of 0.8 mm. The length is split into two parts, and only their sum is
  // the full extent.
  EXPECT_EQ(nm(p1.pads[SLOT_TOP_PAD].width), 950000);
  EXPECT_EQ(nm(p1.pads[SLOT_TOP_PAD].len1 + p1.pads[SLOT_TOP_PAD].len2), 800000);
  // The ratio applies to the shorter side: 0.25 * 0.8 mm = 0.2 mm.
  EXPECT_EQ(nm(p1.pads[SLOT_TOP_PAD].radius), 200000);
  EXPECT_EQ(p1.flags & (PIN_TOP_MASK | PIN_TOP_PASTE), PIN_TOP_MASK | PIN_TOP_PASTE);

  const Pin& p2 = fp.pins[1];
  EXPECT_EQ(nm(p2.holeDiameter), 1000000);
  // The wildcard *.Cu stands for the top, inner and bottom copper together.
  EXPECT_TRUE(p2.hasTopPad && p2.hasInnerPad && p2.hasBottomPad);
  EXPECT_EQ(p2.pads[SLOT_INNER_PAD].shape, SHAPE_OVAL);
  EXPECT_EQ(p2.flags & (PIN_TOP_MASK | PIN_BOTTOM_MASK), PIN_TOP_MASK | PIN_BOTTOM_MASK);

  // Without a hole nothing joins the two sides, so F&B.Cu is split: the top pin comes first and
  // the bottom one follows it.
  EXPECT_TRUE(fp.pins[2].hasTopPad && !fp.pins[2].hasBottomPad);
  EXPECT_TRUE(fp.pins[3].hasBottomPad && !fp.pins[3].hasTopPad);
  // A rect of equal sides, here 1 by 1 mm, takes the square shape and not the rectangle.
  EXPECT_EQ(fp.pins[2].pads[SLOT_TOP_PAD].shape, SHAPE_SQUARE);

  // A non-plated hole: the empty number, no copper, its mask on pads of shape 0.
  const Pin& hole = fp.pins[4];
  EXPECT_EQ(hole.name, "~");
  EXPECT_EQ(hole.pads[SLOT_TOP_PAD].shape, SHAPE_NONE);
  // The top pad is marked present although its copper shape is none, because the mask opening
  // hangs on it. The inner layer has no opening to carry and stays absent.
  EXPECT_TRUE(hole.hasTopPad && !hole.hasInnerPad);
  EXPECT_EQ(hole.pads[SLOT_TOP_MASK].shape, SHAPE_ROUND);
  EXPECT_EQ(nm(hole.pads[SLOT_TOP_MASK].width), 3000000);

  // All four corners are cut by 0.29289 of the side, which is 1 - 1/sqrt(2). On 2 mm each cut
  // takes 0.586 mm, leaving a straight side of 0.828 mm, the same length as the cut edge: a
  // regular octagon.
  EXPECT_EQ(fp.pins[5].pads[SLOT_TOP_PAD].shape, SHAPE_OCTAGON);
}

// A margin moves each edge, so it counts twice in a size. The footprint's mask margin holds for
// pads without their own, and a pad's own margin replaces it.
TEST(KicadImport, MaskAndPasteOpeningsAsKicadComputesThem) {
  const ImportedFootprint result = import(
      "(solder_mask_margin 0.05)\n"
      "(pad \"1\" smd rect (at 0 0) (size 2 1) (layers \"F.Cu\" \"F.Mask\" \"F.Paste\") "
      "(solder_paste_margin -0.1))\n"
      "(pad \"2\" smd roundrect (at 3 0) (size 2 1) (layers \"F.Cu\" \"F.Mask\") "
      "(roundrect_rratio 0.25) (solder_mask_margin -0.2))\n"
      // An aperture-only paste pad centred on pin 2 (a quarter turn apart).
      "(pad \"\" smd rect (at 3 0 90) (size 0.6 1.6) (layers \"F.Paste\"))\n"
      // One beside it fits nowhere.
      "(pad \"\" smd rect (at 3.5 0) (size 0.5 0.5) (layers \"F.Paste\"))\n");
  ASSERT_TRUE(result.footprint) << result.refusal;
  const Pin& p1 = result.footprint->pins[0];
  const Pad& mask = p1.pads[SLOT_TOP_MASK];
  EXPECT_EQ(mask.shape, SHAPE_ROUNDED_RECT);  // a grown rectangle has round corners
  // Pin 1 inherits the footprint's 0.05 mm: 1 + 2 * 0.05 = 1.1 mm across and 2 + 2 * 0.05 = 2.1 mm
  // along, with the margin itself as the corner radius.
  EXPECT_EQ(nm(mask.width), 1100000);
  EXPECT_EQ(nm(mask.len1 + mask.len2), 2100000);
  EXPECT_EQ(nm(mask.radius), 50000);
  const Pad& paste = p1.pads[SLOT_TOP_PASTE];
  // A negative margin shrinks the rectangle and leaves its corners sharp, so the shape stays a
  // plain rectangle: 1 - 2 * 0.1 = 0.8 mm across.
  EXPECT_EQ(paste.shape, SHAPE_RECT);
  EXPECT_EQ(nm(paste.width), 800000);
  const Pin& p2 = result.footprint->pins[1];
  EXPECT_EQ(nm(p2.pads[SLOT_TOP_MASK].radius), 50000);  // 0.25 mm less 0.2
  // The pad's own -0.2 mm wins over the footprint's 0.05 mm: 1 - 2 * 0.2 = 0.6 mm.
  EXPECT_EQ(nm(p2.pads[SLOT_TOP_MASK].width), 600000);
  const Pad& fitted = p2.pads[SLOT_TOP_PASTE];
  EXPECT_EQ(fitted.shape, SHAPE_RECT);
  // The paste pad is 0.6 by 1.6 mm and turned 90 degrees, while pin 2 is not turned. Seen along
  // the pin its sides therefore swap: 1.6 mm long and 0.6 mm wide.
  EXPECT_EQ(nm(fitted.width), 600000);
  EXPECT_EQ(nm(fitted.len1 + fitted.len2), 1600000);
  EXPECT_TRUE(warned(result, "aperture-only pads"));
}

TEST(KicadImport, ArcsCirclesAndLines) {
  const ImportedFootprint result = import(
      "(fp_arc (start 1 0) (mid 0.707107 -0.707107) (end 0 -1) (layer \"F.SilkS\") (width 0.12))\n"
      "(fp_circle (center 0 0) (end 2 0) (layer \"F.SilkS\") (width 0.1))\n"
      "(fp_line (start -3 -3) (end 3 -3) (layer \"F.CrtYd\") (width 0.05))\n"
      "(fp_line (start 3 3) (end -3 3) (layer \"F.CrtYd\") (width 0.05))\n");
  ASSERT_TRUE(result.footprint) << result.refusal;
  const Footprint& fp = *result.footprint;
  // The silkscreen arc and circle are the two polylines. The courtyard lines do not add any; they
  // show up in the selection rectangle checked below.
  ASSERT_EQ(fp.polylines.size(), 2u);
  // A quarter counter-clockwise on the screen: one side of style 2.
  const Polyline& arc = fp.polylines[0];
  // A corner is the end of a side, and the start point is not among the corners, so one side means
  // one corner. KiCad's end point (0, -1) becomes y = +1 mm.
  ASSERT_EQ(arc.corners.size(), 1u);
  EXPECT_EQ(arc.corners[0].sideStyle, 2u);
  EXPECT_EQ(nm(arc.corners[0].y), 1000000);
  const Polyline& circle = fp.polylines[1];
  // Four quarter arcs make the circle: three end at a corner and the fourth is the closing side,
  // which has its style in closeStyle.
  EXPECT_EQ(circle.corners.size(), 3u);
  EXPECT_EQ(circle.closed, 1u);
  EXPECT_EQ(circle.closeStyle, 2u);
  // Quarter arcs have an exact counterpart in the library, so nothing was approximated and no
  // warning is due.
  EXPECT_FALSE(warned(result, "arcs"));
  // The two courtyard lines span -3 to 3 mm in both directions, which gives these limits.
  EXPECT_EQ(nm(fp.selRect[0]), -3000000);
  EXPECT_EQ(nm(fp.selRect[3]), 3000000);

  // 60 degrees, and the older form (centre, start, angle clockwise).
  const ImportedFootprint chords = importFootprint(
      "(module Y (layer F.Cu)\n"
      "(fp_arc (start 0 0) (end 5 0) (angle 60) (layer F.SilkS) (width 0.12)))", "Y");
  ASSERT_TRUE(chords.footprint) << chords.refusal;
  const Polyline& line = chords.footprint->polylines[0];
  // A 60 degree arc is no whole quarter, so it is drawn as a chain of straight chords and the
  // change is reported.
  EXPECT_TRUE(warned(chords, "arcs"));
  EXPECT_GT(line.corners.size(), 10u);
  // Clockwise on the screen from (5, 0): the end is below, at y = +4.33 mm
  // in KiCad's frame, -4.33 mm in the library's.
  EXPECT_EQ(nm(line.corners.back().x), 2500000);
  EXPECT_EQ(nm(line.corners.back().y), -4330127);
  for (const Corner& corner : line.corners) {
    // Each chord must end on the arc itself, 5 mm from the centre at the origin; straight sides
    // between such points keep the drawing close to the curve.
    EXPECT_NEAR(std::hypot(corner.x, corner.y) * INCH_TO_MM, 5, 1e-6);
    EXPECT_EQ(corner.sideStyle, 0u);
  }
}

TEST(KicadImport, TextsGoThroughTheTextRule) {
  const ImportedFootprint result = import(
      "(descr \"Caf\xc3\xa9 \\\"x\\\" source: \xe2\x82\xac \xe4\xb8\xad\")\n"
      "(fp_text user \"AB\" (at 1 1) (layer \"F.SilkS\") (effects (font (size 1 1) "
      "(thickness 0.15))))\n");
  ASSERT_TRUE(result.footprint) << result.refusal;
  // Shows the changes in one string: characters become single bytes (the euro sign is 0x80, as in
  // Windows-1252), one without such a byte becomes a question mark, double quotes become
  // apostrophes, and the colon of a keyword becomes a semicolon.
  EXPECT_EQ(result.footprint->description, "Caf\xe9 'x' source; \x80 ?");
  EXPECT_TRUE(warned(result, "texts changed"));
  // Centred on (1, -1): the baseline start is half of 1.7 mm left, 0.5 mm down.
  const FootprintText& text = result.footprint->texts.at(0);
  EXPECT_EQ(nm(text.x), 150000);
  EXPECT_EQ(nm(text.y), -1500000);
  EXPECT_TRUE(warned(result, "texts re-anchored"));

  // Only the keywords tested before a record's own change: a description
  // keeps "units:", a free text line (tested after it) does not.
  const ImportedFootprint keywords = import(
      "(descr \"units: sel_rect: name:\")\n"
      "(fp_text user \"units: x\" (at 1 1) (layer \"F.SilkS\") (effects (font (size 1 1) "
      "(thickness 0.15)) (justify left bottom)))\n");
  ASSERT_TRUE(keywords.footprint) << keywords.refusal;
  EXPECT_EQ(keywords.footprint->description, "units: sel_rect: name;");
  EXPECT_EQ(keywords.footprint->texts.at(0).text, "units; x");

  // A silkscreen text is cut to what its line leaves.
  const ImportedFootprint longText = import(
      "(fp_text user \"" + std::string(150, 't') + "\" (at 1 1) (layer \"F.SilkS\") "
      "(effects (font (size 1 1) (thickness 0.15)) (justify left bottom)))\n");
  ASSERT_TRUE(longText.footprint) << longText.refusal;
  // The cut depends on how much of the line the text's other fields take up, so the test sets a
  // range and not an exact length.
  EXPECT_LT(longText.footprint->texts.at(0).text.size(), 100u);
  EXPECT_GT(longText.footprint->texts.at(0).text.size(), 60u);

  const ImportedFootprint author =
      import("(property \"Author\" \"" + std::string(200, 'a') + "\")\n");
  ASSERT_TRUE(author.footprint) << author.refusal;
  EXPECT_EQ(author.footprint->author.size(), 118u);

  const ImportedFootprint longer = import("(descr \"" + std::string(200, 'd') + "\")\n");
  ASSERT_TRUE(longer.footprint);
  // The 200 characters given must exceed this limit for the cut to happen; should the constant
  // grow to 200 or more, the input has to grow with it.
  EXPECT_EQ(longer.footprint->description.size(), MAX_SAVED_DESCRIPTION_LENGTH);
  EXPECT_TRUE(warned(longer, "descriptions shortened"));
}

TEST(KicadImport, TheExportsPropertiesComeBack) {
  const ImportedFootprint result = import(
      "(property \"Author\" \"A. B.\") (property \"Source\" \"lib\")\n"
      "(property \"Centroid\" \"1.27 -2.54 90\") (property \"Centroid type\" \"1\")\n"
      "(fp_circle (center 1 1) (end 1.25 1) (layer \"F.Adhes\") (width 0) (fill solid))\n");
  ASSERT_TRUE(result.footprint) << result.refusal;
  const Footprint& fp = *result.footprint;
  EXPECT_EQ(fp.author, "A. B.");
  EXPECT_EQ(fp.source, "lib");
  // The third number of the centroid property brings the angle flag, and the filled circle on the
  // adhesive layer brings the glue flag.
  EXPECT_EQ(fp.flags & (FP_CENTROID | FP_CENTROID_ANGLE | FP_GLUE),
            FP_CENTROID | FP_CENTROID_ANGLE | FP_GLUE);
  EXPECT_EQ(nm(fp.centroidX), 1270000);
  // Properties follow KiCad's frame too, so the -2.54 mm in the text turns into +2.54 mm.
  EXPECT_EQ(nm(fp.centroidY), 2540000);
  EXPECT_EQ(fp.centroidAngle, 90u);
  EXPECT_EQ(fp.centroidType, 1u);
  ASSERT_EQ(fp.glueSpots.size(), 1u);
  // The circle is given by its centre and a point on it: 1.25 - 1 = 0.25 mm is the radius, hence
  // 0.5 mm in diameter.
  EXPECT_EQ(nm(fp.glueSpots[0].diameter), 500000);
  EXPECT_EQ(nm(fp.glueSpots[0].y), -1000000);
}

TEST(KicadImport, RefusesWhatWouldChangeCopperOrHoles) {
  // Each row has a single offending item and the start of the refusal it must give. A refusal may
  // go on with details after that start.
  const struct {
    const char* items;
    const char* reason;
  } cases[] = {
      {"(pad \"1\" smd custom (at 0 0) (size 1 1) (layers \"F.Cu\"))", "a custom pad shape"},
      {"(pad \"1\" smd trapezoid (at 0 0) (size 1 1) (layers \"F.Cu\"))", "a trapezoid pad"},
      {"(pad \"1\" smd roundrect (at 0 0) (size 1 1) (layers \"F.Cu\") (chamfer_ratio 0.2) "
       "(chamfer top_left))", "a chamfered pad"},
      {"(pad \"1\" thru_hole oval (at 0 0) (size 2 1) (drill oval 1.5 0.5) (layers *.Cu))",
       "an oval drill"},
      {"(pad \"1\" thru_hole circle (at 0 0) (size 2 2) (drill 1 (offset 0.2 0)) (layers *.Cu))",
       "a drill offset"},
      {"(pad \"\" np_thru_hole circle (at 0 0) (size 2 2) (drill 1) (layers *.Cu))",
       "a non-plated hole with copper around it"},
      {"(pad \"1\" smd rect (at 0 0 45.5) (size 1 1) (layers \"F.Cu\"))",
       "a pad at an angle that is not a whole degree"},
      {"(fp_line (start 0 0) (end 1 0) (layer \"B.Cu\") (width 0.1))",
       "a drawing on the copper layer B.Cu"},
      {"(fp_line (start 0 0) (end 1 0) (layer \"Edge.Cuts\") (width 0.1))",
       "a board-edge cut-out"},
      {"(pad \"1\" smd rect (at 0 0) (size 0 1) (layers \"F.Cu\"))", "a pad of no size"},
      {"(pad \"1\" smd rect (at 0 nan) (size 1 1) (layers \"F.Cu\"))", "a number that does not read"},
      {"(pad \"1\" smd rect (at 0 3000) (size 1 1) (layers \"F.Cu\"))", "a length out of range"},
  };
  for (const auto& c : cases) {
    const ImportedFootprint result = import(c.items);
    EXPECT_FALSE(result.footprint) << c.items;
    EXPECT_EQ(result.refusal.compare(0, std::string(c.reason).size(), c.reason), 0)
        << c.items << ": " << result.refusal;
    // A refusal replaces the warnings; the two are not reported together.
    EXPECT_TRUE(result.warnings.empty());
  }
  EXPECT_EQ(importFootprint("(footprint \"X\" (version 20221018))", "X").refusal.substr(0, 27),
            "format version 20221018 is ");
  // This text parses as an s-expression but has the wrong root, whereas the next one fails in the
  // reader already, and the two give different refusals.
  EXPECT_EQ(importFootprint("(kicad_sch)", "X").refusal, "not a KiCad footprint file");
  EXPECT_EQ(importFootprint("(footprint \"X\"", "X").refusal,
            "not a readable s-expression file: a list without its closing parenthesis at line 1");
  // Tests both sides of the limit: a name of exactly the maximum length is accepted, one character
  // more is refused.
  const std::string longest(MAX_SAVED_NAME_LENGTH, 'n');
  EXPECT_TRUE(importFootprint("(footprint \"X\")", longest).footprint);
  EXPECT_EQ(importFootprint("(footprint \"X\")", longest + "n").refusal.substr(0, 10),
            "a name of ");
}

}  // namespace
}  // namespace kicad

namespace kicad {
namespace {

// Reads in binary mode so that line ends arrive unchanged. A file that cannot be opened yields an
// empty string and no error here.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What a pad slot draws, in whole nanometres: shape, length along, width
// across, radius (a square counts as a rectangle of equal sides).
std::vector<long long> picture(const Pad& pad) {
  long long along = nm(pad.len1 + pad.len2), across = nm(pad.width);
  uint32_t shape = pad.shape;
  // Round and octagonal pads are described by their width alone, so whatever the length fields
  // hold must not make two equal pads differ.
  if (shape == SHAPE_ROUND || shape == SHAPE_OCTAGON) along = across;
  if (shape == SHAPE_SQUARE) {
    shape = SHAPE_RECT;
    along = across;
  }
  // The radius counts only for a rounded rectangle; for other shapes a value left in the field
  // draws nothing and is compared as 0.
  return {shape, along, across, shape == SHAPE_ROUNDED_RECT ? nm(pad.radius) : 0};
}

// import(export(x)) == x for the example library and the export's fixture
// of every pad shape, outline and text, but for what the two state they
// change: a hole without copper comes back as the pin "~" (the export
// writes no number for it), a description is cut to its line. Pins, pads,
// openings, holes, the selection rectangle, the reference and free texts
// come back to the nanometre.
TEST(KicadImport, ImportOfTheExportGivesTheExampleLibraryBack) {
  for (const char* library : {"/examples/parts.fpl", "/tests/kicad/tricky.fpl"}) {
  reader_test::ReadResult read;
  reader_test::readText(read, fileText(std::string(KESTRIN_SOURCE_DIR) + library));
  // Without this check a library that read as empty would let the test pass without comparing
  // anything.
  ASSERT_GT(read.library.count(), 0u);
  for (const auto& original : read.library.footprints) {
    const Footprint& x = *original;
    const ExportedFootprint exported = exportFootprint(x, x.name);
    const ImportedFootprint back = importFootprint(exported.text, x.name);
    ASSERT_TRUE(back.footprint) << x.name << ": " << back.refusal;
    const Footprint& y = *back.footprint;
    EXPECT_EQ(y.description, x.description.substr(0, MAX_SAVED_DESCRIPTION_LENGTH)) << x.name;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(nm(y.selRect[i]), nm(x.selRect[i])) << x.name;
    EXPECT_EQ(nm(y.refX), nm(x.refX)) << x.name;
    EXPECT_EQ(nm(y.refY), nm(x.refY)) << x.name;
    // Angles come back within one turn, so an original of 450 degrees is compared as 90.
    EXPECT_EQ(y.refAngle, x.refAngle % 360) << x.name;
    // Has to stop the test on a mismatch, because the loop below uses the original's index on both
    // lists. Pins must also return in their original order.
    ASSERT_EQ(y.pins.size(), x.pins.size()) << x.name;
    for (size_t p = 0; p < x.pins.size(); ++p) {
      const Pin& a = x.pins[p];
      const Pin& b = y.pins[p];
      const std::string where = x.name + " pin " + a.name;
      // A hole without copper is written without a number, as KiCad keeps it.
      const bool bareHole = a.holeDiameter > 0 && a.pads[SLOT_TOP_PAD].shape == SHAPE_NONE &&
                            a.pads[SLOT_INNER_PAD].shape == SHAPE_NONE &&
                            a.pads[SLOT_BOTTOM_PAD].shape == SHAPE_NONE;
      EXPECT_EQ(b.name, bareHole ? std::string("~") : a.name) << where;
      EXPECT_EQ(nm(b.x), nm(a.x)) << where;
      EXPECT_EQ(nm(b.y), nm(a.y)) << where;
      EXPECT_EQ(b.angle, a.angle % 360) << where;
      EXPECT_EQ(nm(b.holeDiameter), nm(a.holeDiameter)) << where;
      for (int slot : {SLOT_TOP_PAD, SLOT_INNER_PAD, SLOT_BOTTOM_PAD}) {
        // A slot without copper has no picture to compare, whatever sizes it holds.
        if (a.pads[slot].shape == SHAPE_NONE) continue;
        EXPECT_EQ(picture(b.pads[slot]), picture(a.pads[slot])) << where << " slot " << slot;
      }
      for (int slot : {SLOT_TOP_MASK, SLOT_TOP_PASTE, SLOT_BOTTOM_MASK, SLOT_BOTTOM_PASTE}) {
        const uint32_t flag = slot == SLOT_TOP_MASK     ? PIN_TOP_MASK
                              : slot == SLOT_TOP_PASTE  ? PIN_TOP_PASTE
                              : slot == SLOT_BOTTOM_MASK ? PIN_BOTTOM_MASK
                                                         : PIN_BOTTOM_PASTE;
        // An opening is compared only when the original both enables it by its flag and gives it a
        // shape of its own.
        if (!(a.flags & flag) || a.pads[slot].shape == SHAPE_NONE) continue;
        EXPECT_TRUE(b.flags & flag) << where << " slot " << slot;
        EXPECT_EQ(picture(b.pads[slot]), picture(a.pads[slot])) << where << " slot " << slot;
      }
    }
    // The original's count is only a lower bound: the import may return more polylines than went
    // out.
    ASSERT_EQ(y.polylines.size() >= x.polylines.size(), true) << x.name;
    EXPECT_EQ(y.texts.size(), x.texts.size()) << x.name;
    // The count check above does not end the test, so the loop stops at the shorter list to stay
    // within both.
    for (size_t t = 0; t < std::min(x.texts.size(), y.texts.size()); ++t) {
      EXPECT_EQ(y.texts[t].text, x.texts[t].text) << x.name;
      EXPECT_EQ(nm(y.texts[t].x), nm(x.texts[t].x)) << x.name;
      EXPECT_EQ(nm(y.texts[t].y), nm(x.texts[t].y)) << x.name;
    }
  }
  }
}

}  // namespace
}  // namespace kicad
