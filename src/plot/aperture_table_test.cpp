/*
 * Exercises the per-layer aperture lists: registering pads and pens, sorting, clearing, rejecting
 * sizes that cannot be written, and merging lists collected apart. Most tests build a small
 * footprint or pad, register it in a fresh plot or list, and compare the returned D-codes with the
 * stored entries. Numbering starts at 10 in every layer and follows first use, so expected codes
 * depend on the order in which the collector registers things, and `code - 10` is an entry's
 * position only until the list is sorted. The last test compares two ways of filling a plot, one
 * footprint after another and apart with a merge, and wants identical results.
 */
#include "plot/aperture_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "library/loader.h"
#include "testing/test_support.h"

namespace {

using test_support::pad;

// Puts the same round pad in the three plotted slots. The hole diameter is what moves the pin's
// name to Silk alone, whatever the bottom pad is.
Pin throughHolePin(double padWidth, double hole) {
  Pin pin;
  pin.name = "1";
  pin.holeDiameter = hole;
  pin.pads.slot(SLOT_TOP_PAD) = pad(SHAPE_ROUND, padWidth);
  pin.pads.slot(SLOT_INNER_PAD) = pad(SHAPE_ROUND, padWidth);
  pin.pads.slot(SLOT_BOTTOM_PAD) = pad(SHAPE_ROUND, padWidth);
  return pin;
}

// Sets the top pad only, so the pin adds nothing to the Inner, Bottom and Holes lists unless the
// caller fills in more.
Pin smtPin(const Pad& top, uint32_t angle = 0) {
  Pin pin;
  pin.name = "1";
  pin.angle = angle;
  pin.pads.slot(SLOT_TOP_PAD) = top;
  return pin;
}

// One wanted list entry. Only the first size is held, which is the whole of a circle's identity;
// orientation and the other sizes are not compared through it.
struct Expected {
  int dcode;
  int kind;
  double size;
};

// Compares a list with the wanted entries position by position, so the order counts as well as the
// content.
void expectEntries(const ApertureList& list, std::initializer_list<Expected> expected,
                   const char* layer) {
  // The loop below indexes `entries` by the wanted count, so a length mismatch has to stop here.
  // ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(list.entries.size(), expected.size()) << layer;
  size_t i = 0;
  for (const Expected& e : expected) {
    EXPECT_EQ(list.entries[i].dcode, e.dcode) << layer << " entry " << i;
    EXPECT_EQ(list.entries[i].kind, e.kind) << layer << " entry " << i;
    EXPECT_DOUBLE_EQ(list.entries[i].sizes[0], e.size) << layer << " entry " << i;
    ++i;
  }
}

// The D-codes in list order. As a D-code stays with its entry through a sort, this sequence shows
// exactly how the entries were moved.
std::vector<int> dcodes(const ApertureList& list) {
  std::vector<int> result;
  for (const Aperture& a : list.entries) result.push_back(a.dcode);
  return result;
}

}  // namespace

TEST(ApertureTable, ThroughHoleFootprintFillsEveryCopperLayerAndSortsSilk) {
  PlotState plot;
  Footprint fp;
  fp.refWidth = 0.005;
  fp.pins.push_back(throughHolePin(0.06, 0.035));
  const FootprintApertures codes = collectFootprintApertures(plot, fp);

  const auto& lists = plot.apertureLists;
  // The label pen is registered on Top before any pin, so it takes D10 and the pad gets D11.
  expectEntries(lists[LAYER_TOP], {{10, APERTURE_CIRCLE, 0.001}, {11, APERTURE_CIRCLE, 0.06}}, "Top");
  expectEntries(lists[LAYER_INNER], {{10, APERTURE_CIRCLE, 0.06}}, "Inner");
  expectEntries(lists[LAYER_BOTTOM], {{10, APERTURE_CIRCLE, 0.06}}, "Bottom");
  expectEntries(lists[LAYER_HOLES], {{10, APERTURE_CIRCLE, 0.035}}, "Holes");
  // Order of first use on Silk: ref text pen, frame pen, title pen, then the pin name pen, which
  // is added only once the pins are walked.
  expectEntries(lists[LAYER_SILK],
                {{10, APERTURE_CIRCLE, 0.005},
                 {11, APERTURE_CIRCLE, 0.0025},
                 {12, APERTURE_CIRCLE, 0.0075},
                 {13, APERTURE_CIRCLE, 0.0007}},
                "Silk");
  // The bottom pad alone would ask for a pin name pen on BSilk, but only a pin with a hole
  // diameter of exactly 0 gets one.
  EXPECT_TRUE(lists[LAYER_BSILK].entries.empty());

  EXPECT_EQ(codes.refTextDcode, 10);
  EXPECT_EQ(codes.labelDcode, 10);
  EXPECT_EQ(plot.framePenDcode, 11);
  EXPECT_EQ(plot.titlePenDcode, 12);
  EXPECT_EQ(codes.pinNameDcode, 13);
  // 0 stands for "no aperture"; real codes start at 10.
  EXPECT_EQ(codes.bottomPinNameDcode, 0);
  ASSERT_EQ(codes.pins.size(), 1u);
  // The same 0.06 circle is D11 here and D10 on the next two layers, because each layer numbers
  // its own list. A code means nothing without its layer.
  EXPECT_EQ(codes.pins[0].topPadDcode, 11);
  EXPECT_EQ(codes.pins[0].innerPadDcode, 10);
  EXPECT_EQ(codes.pins[0].bottomPadDcode, 10);
  EXPECT_EQ(codes.pins[0].holeDcode, 10);

  // All four are circles with the same orientation, so the diameter decides: 0.0007 (D13), 0.0025
  // (D11), 0.005 (D10), 0.0075 (D12).
  sortApertureList(plot.apertureLists[LAYER_SILK]);
  EXPECT_EQ(dcodes(lists[LAYER_SILK]), (std::vector<int>{13, 11, 10, 12}));
}

TEST(ApertureTable, PadSharingFollowsTheRuleOfEachKind) {
  struct Case {
    const char* what;
    Pad a;
    uint32_t angleA;
    Pad b;
    uint32_t angleB;
    bool shared;
  } cases[] = {
      {"rect 0 / 90", pad(SHAPE_RECT, 0.05, 0.03, 0.04), 0, pad(SHAPE_RECT, 0.05, 0.03, 0.04), 90, false},
      {"rect 0 / 180", pad(SHAPE_RECT, 0.05, 0.03, 0.04), 0, pad(SHAPE_RECT, 0.05, 0.03, 0.04), 180, true},
      {"rect 90 / 270", pad(SHAPE_RECT, 0.05, 0.03, 0.04), 90, pad(SHAPE_RECT, 0.05, 0.03, 0.04), 270, true},
      {"rect lengths one by one", pad(SHAPE_RECT, 0.05, 0.03, 0.03), 0, pad(SHAPE_RECT, 0.05, 0.02, 0.04), 0, false},
      {"oval 0 / 90", pad(SHAPE_OVAL, 0.05, 0.03, 0.04), 0, pad(SHAPE_OVAL, 0.05, 0.03, 0.04), 90, false},
      {"rounded radius", pad(SHAPE_ROUNDED_RECT, 0.05, 0.03, 0.04, 0.01), 0,
       pad(SHAPE_ROUNDED_RECT, 0.05, 0.03, 0.04, 0.02), 0, false},
      {"rounded equal", pad(SHAPE_ROUNDED_RECT, 0.05, 0.03, 0.04, 0.01), 0,
       pad(SHAPE_ROUNDED_RECT, 0.05, 0.03, 0.04, 0.01), 180, true},
      {"square ignores angle", pad(SHAPE_SQUARE, 0.05), 0, pad(SHAPE_SQUARE, 0.05), 90, true},
      {"octagon ignores angle", pad(SHAPE_OCTAGON, 0.05), 0, pad(SHAPE_OCTAGON, 0.05), 90, true},
      {"round ignores lengths", pad(SHAPE_ROUND, 0.05, 0.01), 0, pad(SHAPE_ROUND, 0.05, 0.02), 90, true},
      {"round vs square", pad(SHAPE_ROUND, 0.05), 0, pad(SHAPE_SQUARE, 0.05), 0, false},
      {"round widths", pad(SHAPE_ROUND, 0.05), 0, pad(SHAPE_ROUND, 0.0500001), 0, false},
  };
  for (const Case& c : cases) {
    // A new list for each pair makes the first pad D10, so the second is D10 when shared and D11
    // when it was appended.
    ApertureList list;
    int a = addPadAperture(list, c.a, c.angleA);
    int b = addPadAperture(list, c.b, c.angleB);
    EXPECT_EQ(a, 10) << c.what;
    EXPECT_EQ(b, c.shared ? 10 : 11) << c.what;
    EXPECT_EQ(list.entries.size(), c.shared ? 1u : 2u) << c.what;
  }
}

// An entry stores what the pad gave, including sizes its kind does not compare.
TEST(ApertureTable, PadEntriesRecordOrientationAndAllSizes) {
  ApertureList list;
  addPadAperture(list, pad(SHAPE_ROUNDED_RECT, 0.05, 0.03, 0.04, 0.01), 270);
  addPadAperture(list, pad(SHAPE_OCTAGON, 0.05, 0.01, 0.02, 0.003), 90);
  ASSERT_EQ(list.entries.size(), 2u);
  // 270 degrees counts as turned, just as 90 does, so the orientation is 1.
  EXPECT_EQ(list.entries[0].orientation, 1);
  EXPECT_EQ(list.entries[1].orientation, 0);  // octagons are not oriented
  EXPECT_DOUBLE_EQ(list.entries[0].sizes[3], 0.01);
  // The second length plays no part in an octagon's identity, yet it is kept in the entry. A later
  // octagon of equal width would reuse this entry with these lengths.
  EXPECT_DOUBLE_EQ(list.entries[1].sizes[2], 0.02);
  // The flag is raised by findOrAddAperture when it appends a rounded rectangle, not by the pad
  // code.
  EXPECT_TRUE(list.needsRoundedRectangleMacro);
}

TEST(ApertureTable, PadsWithoutAnApertureAddNothing) {
  ApertureList list;
  // One real pad goes in first, so that the final count of 1 shows the others neither added an
  // entry nor removed one.
  addPadAperture(list, pad(SHAPE_ROUND, 0.05), 0);
  EXPECT_EQ(addPadAperture(list, pad(SHAPE_NONE, 0.05), 0), 0);
  // Values outside the known shapes fall to the default case of apertureKindOfPad, and
  // addPadAperture returns before it touches the list.
  EXPECT_EQ(addPadAperture(list, pad(7, 0.05), 0), 0);
  EXPECT_EQ(addPadAperture(list, pad(0xFFFFFFFFu, 0.05), 0), 0);
  EXPECT_EQ(list.entries.size(), 1u);
}

TEST(ApertureTable, SecondFootprintReusesExistingApertures) {
  PlotState plot;
  Footprint first;
  first.refWidth = 0.005;
  first.pins.push_back(throughHolePin(0.06, 0.035));
  const FootprintApertures firstCodes = collectFootprintApertures(plot, first);
  // Entry counts after the first footprint; registering an equal one must leave them as they are
  // on each layer.
  size_t counts[PLOT_LAYER_COUNT];
  for (int l = 0; l < PLOT_LAYER_COUNT; ++l) counts[l] = plot.apertureLists[l].entries.size();

  Footprint second = first;
  // The pin is built anew from the same numbers: sharing goes by value, not by which pin object
  // asked.
  second.pins[0] = throughHolePin(0.06, 0.035);
  const FootprintApertures secondCodes = collectFootprintApertures(plot, second);
  for (int l = 0; l < PLOT_LAYER_COUNT; ++l) {
    EXPECT_EQ(plot.apertureLists[l].entries.size(), counts[l]) << plotLayerName(l);
  }
  EXPECT_EQ(secondCodes.refTextDcode, firstCodes.refTextDcode);
  EXPECT_EQ(secondCodes.labelDcode, firstCodes.labelDcode);
  EXPECT_EQ(secondCodes.pinNameDcode, firstCodes.pinNameDcode);
  EXPECT_EQ(secondCodes.pins[0].topPadDcode, firstCodes.pins[0].topPadDcode);
  EXPECT_EQ(secondCodes.pins[0].holeDcode, firstCodes.pins[0].holeDcode);
}

// Pens and pads are both plain circles to the list, so equal diameters on one layer share an entry
// whatever they are used for.
TEST(ApertureTable, PensAndPadsShareWithTheFixedPens) {
  PlotState plot;
  Footprint fp;
  fp.refWidth = 0.0025;  // the frame pen
  FootprintText text;
  text.strokeWidth = 0.0025;
  fp.texts.push_back(text);
  fp.pins.push_back(smtPin(pad(SHAPE_ROUND, 0.001)));  // the label pen
  const FootprintApertures codes = collectFootprintApertures(plot, fp);
  EXPECT_EQ(codes.labelDcode, 10);
  EXPECT_EQ(codes.pins[0].topPadDcode, 10);
  EXPECT_EQ(plot.apertureLists[LAYER_TOP].entries.size(), 1u);
  // The ref pen comes first on Silk and takes D10; the frame pen and the text pen, also 0.0025,
  // then find that entry instead of adding their own.
  EXPECT_EQ(codes.refTextDcode, 10);
  EXPECT_EQ(plot.framePenDcode, 10);
  EXPECT_EQ(codes.textDcodes[0], 10);
}

// Pens below 0.00001 and holes below 0.0001 return 0 and add no entry. Polyline widths skip that
// bound and are registered as they are, down to 0.
TEST(ApertureTable, ThinPensAndHolesGetNoAperture) {
  PlotState plot;
  Footprint fp;
  fp.flags = FP_VALUE_TEXT;
  fp.refWidth = 0.000009;
  fp.valueWidth = 0.00001;  // the bound itself is a pen
  FootprintText thin;
  thin.strokeWidth = 0;
  fp.texts.push_back(thin);
  Polyline hairline;  // width 0: still a circle
  fp.polylines.push_back(hairline);
  Pin pin = smtPin(pad(SHAPE_ROUND, 0.05));
  pin.holeDiameter = 0.00009;
  fp.pins.push_back(pin);
  const FootprintApertures codes = collectFootprintApertures(plot, fp);
  EXPECT_EQ(codes.refTextDcode, 0);
  EXPECT_NE(codes.valueTextDcode, 0);
  EXPECT_EQ(codes.textDcodes[0], 0);
  EXPECT_NE(codes.polylineDcodes[0], 0);
  // The list is unsorted, so the code less 10 is the position. Silk holds the frame, title and
  // value pens as D10 to D12, since the ref pen was too thin, which puts the polyline at D13,
  // position 3.
  EXPECT_DOUBLE_EQ(plot.apertureLists[LAYER_SILK].entries[codes.polylineDcodes[0] - 10].sizes[0], 0);
  EXPECT_EQ(codes.pins[0].holeDcode, 0);
  EXPECT_TRUE(plot.apertureLists[LAYER_HOLES].entries.empty());
  // A hole above 0, even too small to drill, still names the pin on Silk.
  EXPECT_NE(codes.pinNameDcode, 0);
}

// Markers are told apart mainly by kind: 180 degrees gives 180 / 90 = 2, hence the third angle
// kind. A glue spot keeps its own diameter from 0.002 up; below that it becomes the default glue
// dot.
TEST(ApertureTable, MarkersAndGlueSpots) {
  PlotState plot;
  Footprint fp;
  fp.flags = FP_CENTROID | FP_CENTROID_ANGLE | FP_GLUE;
  fp.centroidAngle = 180;
  GlueSpot tiny, none, big;
  tiny.diameter = 0.001;
  big.diameter = 0.03;
  fp.glueSpots = {tiny, none, big};
  const FootprintApertures codes = collectFootprintApertures(plot, fp);
  const ApertureList& silk = plot.apertureLists[LAYER_SILK];
  EXPECT_TRUE(silk.needsCentroidMacro);
  EXPECT_TRUE(silk.needsAngleMacro);
  EXPECT_TRUE(silk.needsGlueMacros);
  EXPECT_FALSE(silk.needsRoundedRectangleMacro);
  EXPECT_EQ(silk.entries[codes.centroidDcode - 10].kind, APERTURE_CENTROID);
  EXPECT_EQ(silk.entries[codes.angleDcode - 10].kind, APERTURE_ANGLE_0 + 2);
  // Both diameters lie below 0.002, so both spots become the default kind with size 0.02 and share
  // one entry.
  EXPECT_EQ(codes.glueDcodes[0], codes.glueDcodes[1]);
  const Aperture& defaultGlue = silk.entries[codes.glueDcodes[0] - 10];
  EXPECT_EQ(defaultGlue.kind, APERTURE_DEFAULT_GLUE);
  EXPECT_DOUBLE_EQ(defaultGlue.sizes[0], 0.02);
  EXPECT_EQ(silk.entries[codes.glueDcodes[2] - 10].kind, APERTURE_GLUE);

  // Without FP_GLUE the spots are not registered and the macros not asked for.
  PlotState other;
  // The spots themselves are still in the copy; only the flags are cleared, so the flags alone
  // decide what is registered.
  Footprint noGlue = fp;
  noGlue.flags = 0;
  collectFootprintApertures(other, noGlue);
  EXPECT_FALSE(other.apertureLists[LAYER_SILK].needsGlueMacros);
  EXPECT_FALSE(other.apertureLists[LAYER_SILK].needsCentroidMacro);
}

// The centroid angle is held as read, a whole number with a sign: -90
// points as 270 does.
TEST(ApertureTable, CentroidAnglesAreReducedIntoOneTurn) {
  // The angle is 64 bits wide so that one column can hold both negative values and 4294967295. The
  // kinds 10 to 13 are the four quarter-turn markers, not D-codes.
  struct Case {
    int64_t angle;
    int kind;
  } cases[] = {{0, 10},   {89, 10},   {90, 11},  {270, 13},  {359, 13}, {360, 10},
               {450, 11}, {-90, 13},  {-1, 13},  {-270, 11}, {-450, 13}, {-180, 12},
               {-360, 10}, {4294967295, 13}};
  for (const Case& c : cases) {
    PlotState plot;
    Footprint fp;
    fp.flags = FP_CENTROID_ANGLE;
    // The conversion wraps modulo 2^32, so -90 is stored as 4294967206 and -1 as the same bits as
    // 4294967295. Both have to come out as the negative angle: -90 gives 270 and the fourth
    // marker.
    fp.centroidAngle = static_cast<uint32_t>(c.angle);
    const FootprintApertures codes = collectFootprintApertures(plot, fp);
    const Aperture& a = plot.apertureLists[LAYER_SILK].entries[codes.angleDcode - 10];
    EXPECT_EQ(a.kind, c.kind) << c.angle;
  }
}

// The Silk pen follows a top pad or a hole above 0; the BSilk pen needs a bottom pad and no hole.
// A pin with only a bottom pad therefore gets just the second one.
TEST(ApertureTable, PinNamePensFollowTopPadHoleAndBottomPad) {
  PlotState plot;
  Footprint fp;
  Pin bottomOnly;
  bottomOnly.pads.slot(SLOT_BOTTOM_PAD) = pad(SHAPE_ROUND, 0.05);
  fp.pins.push_back(bottomOnly);
  const FootprintApertures codes = collectFootprintApertures(plot, fp);
  EXPECT_EQ(codes.pinNameDcode, 0);
  EXPECT_EQ(codes.bottomPinNameDcode, 10);
  EXPECT_DOUBLE_EQ(plot.apertureLists[LAYER_BSILK].entries[0].sizes[0], 0.0007);

  // A plated hole with a bottom pad is named on Silk only.
  PlotState plot2;
  Footprint th;
  th.pins.push_back(throughHolePin(0.06, 0.035));
  const FootprintApertures thCodes = collectFootprintApertures(plot2, th);
  EXPECT_EQ(thCodes.bottomPinNameDcode, 0);
  EXPECT_TRUE(plot2.apertureLists[LAYER_BSILK].entries.empty());
}

TEST(ApertureSort, OrdersByKindOrientationAndSizeKeepingDcodes) {
  ApertureList list;
  addPadAperture(list, pad(SHAPE_ROUND, 0.02), 0);                // D10
  addPadAperture(list, pad(SHAPE_RECT, 0.05, 0.03, 0.04), 0);     // D11
  addPadAperture(list, pad(SHAPE_ROUND, 0.01), 0);                // D12
  // The kind is compared first, so both circles precede the rectangle, then the width puts 0.01
  // (D12) before 0.02 (D10). The remembered last aperture stays valid across the sort because it
  // holds a D-code, not a position.
  sortApertureList(list);
  EXPECT_EQ(dcodes(list), (std::vector<int>{12, 10, 11}));
  // The index still finds every entry after the reorder.
  EXPECT_EQ(addPadAperture(list, pad(SHAPE_RECT, 0.05, 0.03, 0.04), 180), 11);
  EXPECT_EQ(addPadAperture(list, pad(SHAPE_ROUND, 0.02), 0), 10);
  // Still three: a stale index would have appended a duplicate with a new D-code.
  EXPECT_EQ(list.entries.size(), 3u);
  // So does the D-code index the drawing resolves its apertures with.
  for (int dcode : {10, 11, 12}) {
    // The lookup goes from D-code to position through a table the sort rebuilds. With the order
    // 12, 10, 11 the positions for D10, D11 and D12 are 1, 2 and 0.
    const Aperture* found = apertureWithDcode(list, dcode);
    ASSERT_NE(found, nullptr) << dcode;
    EXPECT_EQ(found->dcode, dcode);
  }
  EXPECT_EQ(apertureWithDcode(list, 11)->kind, APERTURE_RECTANGLE);
  // 0 and 9 lie below the first D-code, 13 is one past the last entry and 1000 is far beyond it;
  // each gives null rather than a neighbouring entry.
  for (int dcode : {0, 9, 13, 1000}) EXPECT_EQ(apertureWithDcode(list, dcode), nullptr) << dcode;
}

// Checks the stable sort against a plain exchange sort on random lists. The fixed seed makes a
// failing round repeatable.
TEST(ApertureSort, SameResultAsExchangingNeighbours) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    ApertureList list;
    // Between 1 and 60 pads are registered, but equal ones share an entry, so the list is often
    // shorter than n.
    int n = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < n; ++i) {
      static const uint32_t shapes[] = {SHAPE_ROUND, SHAPE_SQUARE, SHAPE_RECT, SHAPE_OVAL};
      uint32_t shape = shapes[random() % 4];
      // Few distinct values, so that many entries tie on all three keys.
      double width = 0.01 * (1 + random() % 3);
      // The varying first length creates rectangles and ovals that differ as apertures yet tie on
      // kind, orientation and width. Circles and squares cannot tie, because their width is their
      // whole identity.
      addPadAperture(list, pad(shape, width, 0.01 * (random() % 4), 0.01), (random() % 4) * 90);
    }
    // Copied before the sort, while the entries are still in the order of first use.
    std::vector<Aperture> reference = list.entries;
    // Passes repeat until one makes no exchange. Neighbours are swapped only when strictly out of
    // order, so tied entries never pass each other, which is the order the stable sort has to
    // match.
    for (bool exchanged = true; exchanged;) {
      exchanged = false;
      for (size_t i = 0; i + 1 < reference.size(); ++i) {
        const Aperture& a = reference[i];
        const Aperture& b = reference[i + 1];
        if (a.kind > b.kind || (a.kind == b.kind && a.orientation > b.orientation) ||
            (a.kind == b.kind && a.orientation == b.orientation && a.sizes[0] > b.sizes[0])) {
          std::swap(reference[i], reference[i + 1]);
          exchanged = true;
        }
      }
    }
    sortApertureList(list);
    // Comparing D-codes rather than sizes is what exposes tied entries in the wrong order, since
    // each code belongs to one entry.
    std::vector<int> expected;
    for (const Aperture& a : reference) expected.push_back(a.dcode);
    ASSERT_EQ(dcodes(list), expected) << "round " << round;
  }
}

// A NaN size gives an aperture no identity, so it is neither looked up nor indexed, and two alike
// pads get D10 and D11. Sorting puts NaN after every number and keeps the two in their first
// order.
TEST(ApertureTable, NanSizesEqualNothingAndSortSafely) {
  ApertureList list;
  double nan = std::nan("");
  EXPECT_EQ(addPadAperture(list, pad(SHAPE_ROUND, nan), 0), 10);
  EXPECT_EQ(addPadAperture(list, pad(SHAPE_ROUND, nan), 0), 11);
  EXPECT_EQ(addPadAperture(list, pad(SHAPE_ROUND, 0.01), 0), 12);
  sortApertureList(list);
  EXPECT_EQ(dcodes(list), (std::vector<int>{12, 10, 11}));
}

// identityOf adds 0.0 to each compared size, which turns -0.0 into 0.0. This matters because the
// hash mixes the raw bits, and those differ between the two zeros although == calls them equal.
TEST(ApertureTable, NegativeZeroIsTheSameSizeAsZero) {
  ApertureList list;
  EXPECT_EQ(addPadAperture(list, pad(SHAPE_RECT, 0.05, 0.0, 0.04), 0), 10);
  EXPECT_EQ(addPadAperture(list, pad(SHAPE_RECT, 0.05, -0.0, 0.04), 0), 10);
}

TEST(ApertureTable, ClearingEmptiesListAndFlags) {
  PlotState plot;
  Footprint fp;
  fp.flags = FP_CENTROID | FP_CENTROID_ANGLE | FP_GLUE;
  // The glue flag on the list is raised inside the loop over the spots, so FP_GLUE without a spot
  // would leave nothing to clear.
  fp.glueSpots.resize(1);
  // The rounded pad raises its macro flag on Top, while the other three flags are raised on Silk;
  // together they cover the four that clearing resets.
  fp.pins.push_back(smtPin(pad(SHAPE_ROUNDED_RECT, 0.05, 0.02, 0.02, 0.005)));
  const FootprintApertures codes = collectFootprintApertures(plot, fp);
  for (ApertureList& list : plot.apertureLists) {
    clearApertureList(list);
    EXPECT_TRUE(list.entries.empty());
    EXPECT_TRUE(list.lookup.empty());
    EXPECT_FALSE(list.needsRoundedRectangleMacro || list.needsCentroidMacro ||
                 list.needsAngleMacro || list.needsGlueMacros);
  }
  // Numbering starts afresh.
  EXPECT_EQ(addPadAperture(plot.apertureLists[LAYER_TOP], pad(SHAPE_ROUND, 0.3), 0), 10);
}

TEST(ApertureTable, EachPadShapeHasItsApertureKind) {
  const struct {
    uint32_t shape;
    int kind;
  } cases[] = {
      {SHAPE_NONE, 0},
      {SHAPE_ROUND, APERTURE_CIRCLE},
      {SHAPE_SQUARE, APERTURE_SQUARE},
      {SHAPE_RECT, APERTURE_RECTANGLE},
      {SHAPE_ROUNDED_RECT, APERTURE_ROUNDED_RECTANGLE},
      {SHAPE_OVAL, APERTURE_OBROUND},
      {SHAPE_OCTAGON, APERTURE_OCTAGON},
      {7, 0},
      {APERTURE_CENTROID, 0},  // a marker kind is no pad shape
  };
  for (const auto& c : cases) EXPECT_EQ(apertureKindOfPad(c.shape), c.kind) << c.shape;
}

// Sizes that would reach a layer file as an invalid number keep the footprint
// out of the plot; sizes that draw nothing, or draw mirrored, do not.
TEST(InvalidPlotSize, NamesTheSizeThatCannotBeWritten) {
  // The lambdas below that capture by reference read these two, so they have to stay in scope
  // until the loop has run.
  const double inf = INFINITY, nan = NAN;
  // Each case makes a change to a footprint that is valid beforehand and names the reason
  // expected; an empty reason means it can still be plotted.
  struct Case {
    const char* what;
    std::function<void(Footprint&)> change;
    const char* reason;
  } cases[] = {
      {"valid", [](Footprint&) {}, ""},
      {"negative round pad", [](Footprint& f) { f.pins[0].pads.slot(SLOT_TOP_PAD) = pad(SHAPE_ROUND, -0.01); },
       "pad size at pin \"1\""},
      {"NaN inner pad", [&](Footprint& f) { f.pins[0].pads.slot(SLOT_INNER_PAD) = pad(SHAPE_OCTAGON, nan); },
       "pad size at pin \"1\""},
      {"rectangle lengths summing below 0",
       [](Footprint& f) { f.pins[0].pads.slot(SLOT_BOTTOM_PAD) = pad(SHAPE_RECT, 0.01, 0.01, -0.02); },
       "pad size at pin \"1\""},
      {"rectangle with one negative length", [](Footprint& f) { f.pins[0].pads.slot(SLOT_TOP_PAD) = pad(SHAPE_OVAL, 0.01, 0.03, -0.01); },
       ""},
      {"negative radius", [](Footprint& f) { f.pins[0].pads.slot(SLOT_TOP_PAD) = pad(SHAPE_ROUNDED_RECT, 0.01, 0.01, 0.01, -0.001); },
       "pad size at pin \"1\""},
      {"negative radius of a rectangle, not used", [](Footprint& f) { f.pins[0].pads.slot(SLOT_TOP_PAD) = pad(SHAPE_RECT, 0.01, 0.01, 0.01, -0.001); },
       ""},
      {"negative zero width", [](Footprint& f) { f.pins[0].pads.slot(SLOT_TOP_PAD) = pad(SHAPE_ROUND, -0.0); }, ""},
      {"mask pads are not plotted", [&](Footprint& f) { f.pins[0].pads.slot(SLOT_TOP_MASK) = pad(SHAPE_ROUND, nan); }, ""},
      {"infinite hole", [&](Footprint& f) { f.pins[0].holeDiameter = inf; }, "hole size at pin \"1\""},
      {"infinite ref pen", [&](Footprint& f) { f.refWidth = inf; }, "ref text size"},
      {"negative ref pen draws nothing", [](Footprint& f) { f.refWidth = -1; }, ""},
      {"NaN ref height", [&](Footprint& f) { f.refHeight = nan; }, "ref text size"},
      {"negative text height draws mirrored", [](Footprint& f) {
         FootprintText t;
         // Text heights only have to be finite, so a negative one passes, unlike a negative pad
         // width.
         t.height = -0.05;
         t.strokeWidth = 0.005;
         f.texts.push_back(t);
       }, ""},
      {"infinite text height", [&](Footprint& f) {
         FootprintText t;
         t.height = inf;
         f.texts.push_back(t);
       }, "text size"},
      {"value text only counts when present", [&](Footprint& f) { f.valueHeight = nan; }, ""},
      {"NaN value pen", [&](Footprint& f) {
         // Value text sizes are looked at only when this flag is set; the case before it leaves
         // the flag off and passes with a NaN height.
         f.flags |= FP_VALUE_TEXT;
         f.valueWidth = inf;
       }, "value text size"},
      {"negative polyline width", [](Footprint& f) {
         Polyline p;
         // A polyline's width has no lower bound under which it draws nothing, so a negative one
         // is an error here, where a ref pen of -1 is accepted.
         p.width = -0.001;
         f.polylines.push_back(p);
       }, "outline pen size"},
      {"infinite adhesive", [&](Footprint& f) {
         // Without this flag the spots are not examined, as they would not be plotted either.
         f.flags |= FP_GLUE;
         f.glueSpots.push_back({0, inf, 0, 0});
       }, "adhesive size"},
      {"NaN select rectangle", [&](Footprint& f) { f.selRect[2] = nan; }, "select rectangle size"},
  };
  // A fresh footprint per case keeps the changes apart, which matters because invalidPlotSize
  // returns only the first bad size it meets.
  for (const Case& c : cases) {
    Footprint f;
    f.name = "F";
    f.refHeight = 0.05;
    f.refWidth = 0.005;
    // Has to come before the change, as many cases edit pins[0]. Its name "1" is the one quoted in
    // the expected reasons.
    f.pins.push_back(throughHolePin(0.06, 0.03));
    c.change(f);
    EXPECT_EQ(invalidPlotSize(f), c.reason) << c.what;
  }
}

namespace {

// Compares the codes two collections gave for one footprint; `index` only tells which footprint
// failed.
void expectSameCodes(const FootprintApertures& a, const FootprintApertures& b, size_t index) {
  EXPECT_EQ(a.labelDcode, b.labelDcode) << index;
  EXPECT_EQ(a.refTextDcode, b.refTextDcode) << index;
  EXPECT_EQ(a.valueTextDcode, b.valueTextDcode) << index;
  EXPECT_EQ(a.centroidDcode, b.centroidDcode) << index;
  EXPECT_EQ(a.angleDcode, b.angleDcode) << index;
  EXPECT_EQ(a.pinNameDcode, b.pinNameDcode) << index;
  EXPECT_EQ(a.bottomPinNameDcode, b.bottomPinNameDcode) << index;
  EXPECT_EQ(a.textDcodes, b.textDcodes) << index;
  EXPECT_EQ(a.glueDcodes, b.glueDcodes) << index;
  EXPECT_EQ(a.polylineDcodes, b.polylineDcodes) << index;
  // Both pin lists are indexed by the length of the first, so unequal lengths must end the helper
  // here.
  ASSERT_EQ(a.pins.size(), b.pins.size()) << index;
  for (size_t p = 0; p < a.pins.size(); ++p) {
    EXPECT_EQ(a.pins[p].topPadDcode, b.pins[p].topPadDcode) << index << " pin " << p;
    EXPECT_EQ(a.pins[p].innerPadDcode, b.pins[p].innerPadDcode) << index << " pin " << p;
    EXPECT_EQ(a.pins[p].bottomPadDcode, b.pins[p].bottomPadDcode) << index << " pin " << p;
    EXPECT_EQ(a.pins[p].holeDcode, b.pins[p].holeDcode) << index << " pin " << p;
  }
}

}  // namespace

// Collecting each footprint apart and registering the results in turn ends
// as collecting them one after another does: the same entries (sizes to the
// bit, NaN and -0.0 included), D-codes, macros and codes of each footprint,
// also for a footprint registered twice.
TEST(ApertureTable, CollectedApartMergesAsCollectedInTurn) {
  // The loads write their error lists into the working folder.
  test_support::ScratchDirectory scratch("apertures-apart");
  std::vector<Footprint> footprints;
  for (const char* file : {"/examples/parts.fpl", "/tests/kicad/tricky.fpl",
                           "/tests/kicad/angled.fpl"}) {
    Library library;
    ASSERT_GT(loadLibrary(std::string(KESTRIN_SOURCE_DIR) + file, library), 0) << file;
    // Copied by value, because the library is destroyed at the end of this pass.
    for (const auto& footprint : library.footprints) footprints.push_back(*footprint);
  }
  const double nan = std::nan("");
  // Gathers the awkward cases in one footprint: both glue kinds, a wrapped centroid angle, NaN
  // pads, both zeros and a repeated pin.
  Footprint odd;
  odd.flags = FP_CENTROID | FP_CENTROID_ANGLE | FP_GLUE | FP_VALUE_TEXT;
  odd.centroidAngle = static_cast<uint32_t>(-90);
  odd.refWidth = 0.006;
  odd.valueWidth = 0.005;
  GlueSpot tiny, big;
  tiny.diameter = 0.001;
  big.diameter = 0.03;
  odd.glueSpots = {tiny, big, tiny};
  // The two NaN pads stay separate entries, and each further registration adds new ones, so the
  // merge has to append them just as often as collecting in turn does. The -0.0 and 0.0 rectangles
  // differ by orientation and are not shared.
  odd.pins = {smtPin(pad(SHAPE_ROUND, nan)), smtPin(pad(SHAPE_ROUND, nan)),
              smtPin(pad(SHAPE_RECT, 0.05, -0.0, 0.04), 90), smtPin(pad(SHAPE_RECT, 0.05, 0.0, 0.04)),
              smtPin(pad(SHAPE_ROUNDED_RECT, 0.05, 0.02, 0.02, 0.01)), throughHolePin(0.06, 0.032),
              throughHolePin(0.06, 0.032)};
  Footprint bottom = odd;
  // This pin has no hole, so its bottom pad brings in the pin name pen on BSilk; the check below
  // that no layer is empty relies on it.
  bottom.pins[0].pads.slot(SLOT_BOTTOM_PAD) = pad(SHAPE_OVAL, 0.04, 0.02, 0.02);
  // Placed second, so that later footprints meet lists that already hold its entries and their
  // codes in the plot differ from those in their own lists.
  footprints.insert(footprints.begin() + 1, odd);
  footprints.push_back(bottom);
  footprints.push_back(footprints.front());  // as a second pattern would name it again
  // Guards against libraries that load but bring too few footprints to test much.
  ASSERT_GT(footprints.size(), 10u);

  PlotState inTurn, merged;
  std::vector<FootprintApertures> want, got;
  for (const Footprint& footprint : footprints) {
    want.push_back(collectFootprintApertures(inTurn, footprint));
  }
  // Everything is collected before the first merge, so no collection can draw on what the plot
  // already holds.
  std::vector<CollectedApertures> apart;
  for (const Footprint& footprint : footprints) apart.push_back(collectAperturesApart(footprint));
  // The merge must follow the footprints' order, since a D-code is given by first use. It maps a
  // footprint's own code by position: own D11 becomes whatever the plot assigned to the second
  // entry of that layer, and 0 stays 0.
  for (const CollectedApertures& collected : apart) {
    got.push_back(mergeCollectedApertures(merged, collected));
  }
  for (size_t i = 0; i < footprints.size(); ++i) expectSameCodes(want[i], got[i], i);
  EXPECT_EQ(merged.framePenDcode, inTurn.framePenDcode);
  EXPECT_EQ(merged.titlePenDcode, inTurn.titlePenDcode);
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
    const ApertureList& a = inTurn.apertureLists[layer];
    const ApertureList& b = merged.apertureLists[layer];
    ASSERT_EQ(a.entries.size(), b.entries.size()) << plotLayerName(layer);
    // Two empty lists would compare equal without showing anything, so each layer must have
    // received something.
    EXPECT_GT(a.entries.size(), 0u) << plotLayerName(layer);
    for (size_t e = 0; e < a.entries.size(); ++e) {
      EXPECT_EQ(a.entries[e].dcode, b.entries[e].dcode) << plotLayerName(layer) << " " << e;
      EXPECT_EQ(a.entries[e].kind, b.entries[e].kind) << plotLayerName(layer) << " " << e;
      EXPECT_EQ(a.entries[e].orientation, b.entries[e].orientation) << plotLayerName(layer);
      // Compared as bytes because == would fail on equal NaN sizes and would let -0.0 pass for
      // 0.0.
      EXPECT_EQ(memcmp(a.entries[e].sizes, b.entries[e].sizes, sizeof a.entries[e].sizes), 0)
          << plotLayerName(layer) << " entry " << e;
    }
    // The merge does not carry this flag over itself; it is raised again when the rounded
    // rectangle is added to the plot's list. The other three are copied across.
    EXPECT_EQ(a.needsRoundedRectangleMacro, b.needsRoundedRectangleMacro) << plotLayerName(layer);
    EXPECT_EQ(a.needsCentroidMacro, b.needsCentroidMacro) << plotLayerName(layer);
    EXPECT_EQ(a.needsAngleMacro, b.needsAngleMacro) << plotLayerName(layer);
    EXPECT_EQ(a.needsGlueMacros, b.needsGlueMacros) << plotLayerName(layer);
  }
  // Shows that the flags were really raised, as the comparisons above would also hold if both
  // sides were false.
  EXPECT_TRUE(merged.apertureLists[LAYER_SILK].needsGlueMacros);
  EXPECT_TRUE(merged.apertureLists[LAYER_TOP].needsRoundedRectangleMacro);
}
