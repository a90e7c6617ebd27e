#include "library/writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <regex>

#include "library/diagnostics.h"
#include "library/line_reader.h"
#include "library/reader.h"
#include "testing/test_support.h"

namespace {

// Runs the writer into memory.
std::string writeToText(const Library& library, int* result = nullptr) {
  test_support::MemoryStream out;
  int written = writeLibrary(out.stream(), library);
  if (result) *result = written;
  return out.text();
}

Footprint& addFootprint(Library& library, const char* name, uint32_t units) {
  library.footprints.push_back(std::make_unique<Footprint>());
  Footprint& fp = *library.footprints.back();
  fp.name = name;
  fp.units = units;
  return fp;
}

using test_support::pad;

}  // namespace

TEST(FormatNumber, SixDecimalsWithoutTrailingZeros) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},          {-0.0, "0"},           {25.4, "25.4"},        {-0.5, "-0.5"},
      {1000.0, "1000"},    {1.0 / 3.0, "0.333333"}, {-0.0000001, "-0"},  {0.0000006, "0.000001"},
      {-2.0 / 3.0, "-0.666667"}, {635000.0000000001, "635000"}, {100.5, "100.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

TEST(FormatNumber, HugeValuesAreWrittenWhole) {
  // The double nearest 1e60 is an integer of 60 digits.
  EXPECT_EQ(formatNumber(1e60), "999999999999999949387135297074018866963645011013410073083904");
  std::string text = formatNumber(1e65);
  EXPECT_EQ(text.size(), 65u);
  EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(strtod(text.c_str(), nullptr), 1e65);
  std::string negative = formatNumber(-1e300);
  EXPECT_EQ(negative.size(), 302u);
  EXPECT_EQ(strtod(negative.c_str(), nullptr), -1e300);
}

// Every record kind and every rule of which pad lines are written, in both
// units, against the layout the reader expects.
TEST(WriteLibrary, ExactLayout) {
  Library library;
  Footprint& a = addFootprint(library, "A", UNITS_MIL);
  a.author = "me";
  a.source = "src";
  a.description = "desc";
  a.selRect[0] = -0.025;
  a.selRect[1] = -0.025;
  a.selRect[2] = 0.025;
  a.selRect[3] = 0.025;
  a.refHeight = 0.05;
  a.refY = -0.04;
  a.refAngle = 270;  // read from a file angle of 90
  a.refWidth = 0.005;
  a.flags = FP_VALUE_TEXT | FP_CENTROID | FP_CENTROID_ANGLE | FP_GLUE;
  a.valueHeight = 0.04;
  a.valueX = 0.01;
  a.valueY = 0.02;
  a.valueWidth = 0.004;
  a.centroidType = 1;
  a.centroidX = 0.001;
  a.centroidY = -0.002;
  a.centroidAngle = 45;
  a.glueSpots.push_back({3, 0.02, 0.0005, 0});
  FootprintText text;
  text.text = "T1";
  text.height = 0.03;
  text.y = 0.05;
  text.angle = 180;
  text.strokeWidth = 0.003;
  text.mirror = 1;
  text.tag = 7;
  a.texts.push_back(text);
  Polyline closed;
  closed.width = 0.01;
  closed.x = -0.02;
  closed.y = -0.02;
  closed.corners = {{0.02, -0.02, 0}, {0.02, 0.02, 1}};
  closed.closed = 1;
  closed.closeStyle = 2;
  a.polylines.push_back(closed);
  Polyline open;
  open.width = 0.001;
  open.corners = {{1.0 / 3.0, 0, 0}};
  a.polylines.push_back(open);

  a.pins.resize(3);
  Pin& p1 = a.pins[0];  // through hole with every pad and connect values
  p1.name = "1";
  p1.holeDiameter = 0.03;
  p1.x = -0.05;
  p1.hasTopPad = p1.hasInnerPad = p1.hasBottomPad = 1;
  p1.flags = PIN_TOP_MASK | PIN_BOTTOM_PASTE | PIN_CONNECT | PIN_INNER_CONNECT;
  p1.pads.slot(SLOT_TOP_PAD) = pad(1, 0.06, 0, 0, 0, 1);
  p1.pads.slot(SLOT_TOP_MASK) = pad(1, 0.065);
  p1.pads.slot(SLOT_INNER_PAD) = pad(1, 0.05, 0, 0, 0, 2);
  p1.pads.slot(SLOT_BOTTOM_PAD) = pad(2, 0.06, 0, 0, 0, 3);
  p1.pads.slot(SLOT_BOTTOM_PASTE) = pad(2, 0.055);
  Pin& p2 = a.pins[1];  // a mask without its pad; inner pad without connect
  p2.name = "2";
  p2.holeDiameter = 0.03;
  p2.x = 0.05;
  p2.angle = 270;
  p2.hasInnerPad = p2.hasBottomPad = 1;
  p2.flags = PIN_TOP_MASK | PIN_CONNECT;
  p2.pads.slot(SLOT_TOP_MASK) = pad(1, 0.07);
  p2.pads.slot(SLOT_INNER_PAD) = pad(1, 0.05, 0, 0, 0, 2);
  p2.pads.slot(SLOT_BOTTOM_PAD) = pad(1, 0.06);
  Pin& p3 = a.pins[2];  // SMT with pads on both sides: the top side only
  p3.name = "3";
  p3.y = 0.0001;
  p3.hasTopPad = p3.hasInnerPad = p3.hasBottomPad = 1;
  p3.flags = PIN_TOP_PASTE | PIN_BOTTOM_MASK;
  p3.pads.slot(SLOT_TOP_PAD) = pad(3, 0.02, 0.03, 0.03);
  p3.pads.slot(SLOT_TOP_PASTE) = pad(3, 0.018, 0.028, 0.028);
  p3.pads.slot(SLOT_INNER_PAD) = pad(1, 0.01);
  p3.pads.slot(SLOT_BOTTOM_PAD) = pad(1, 0.02);
  p3.pads.slot(SLOT_BOTTOM_MASK) = pad(1, 0.025);

  Footprint& b = addFootprint(library, "B", 0);  // no units record: written as NM
  b.selRect[0] = -0.025;
  b.selRect[1] = -0.025;
  b.selRect[2] = 0.025;
  b.selRect[3] = 0.025;
  b.flags = FP_CENTROID;  // no angle; glue spots without FP_GLUE stay unwritten
  b.centroidX = 0.001;
  b.centroidY = -1e-14;
  b.glueSpots.push_back({1, 0.01, 0, 0});
  b.pins.resize(1);
  Pin& smt = b.pins[0];  // SMT whose top pad has no shape: the bottom side
  smt.name = "A1";
  smt.hasTopPad = smt.hasBottomPad = 1;
  smt.flags = PIN_TOP_MASK | PIN_BOTTOM_MASK;
  smt.pads.slot(SLOT_TOP_MASK) = pad(1, 0.002);
  smt.pads.slot(SLOT_BOTTOM_PAD) = pad(4, 0.001, 0.0005, 0.0005, 0.0001);
  smt.pads.slot(SLOT_BOTTOM_MASK) = pad(1, 0.0012);

  int written = 0;
  EXPECT_EQ(writeToText(library, &written),
            "name: \"A\"\n"
            "author: \"me\"\n"
            "source: \"src\"\n"
            "description: \"desc\"\n"
            "  units: MIL\n"
            "  sel_rect: -25 -25 25 25\n"
            "  ref_text: 50 0 -40 90 5\n"
            "  value_text: 40 10 20 0 4\n"
            "  centroid: 1 1 -2 45\n"
            "  adhesive: 3 20 0.5 0\n"
            "  text: \"T1\" 30 0 50 180 3 1 7\n"
            "  outline_polyline: 10 -20 -20\n"
            "    next_corner: 20 -20 0\n"
            "    next_corner: 20 20 1\n"
            "    close_polyline: 2\n"
            "  outline_polyline: 1 0 0\n"
            "    next_corner: 333.333333 0 0\n"
            "  n_pins: 3\n"
            "    pin: \"1\" 30 -50 0 0\n"
            "      top_pad: 1 60 0 0 0 1\n"
            "      top_mask: 1 65 0 0 0\n"
            "      inner_pad: 1 50 0 0 0 2\n"
            "      bottom_pad: 2 60 0 0 0 3\n"
            "      bottom_paste: 2 55 0 0 0\n"
            "    pin: \"2\" 30 50 0 90\n"
            "      inner_pad: 1 50 0 0 0\n"
            "      bottom_pad: 1 60 0 0 0 0\n"
            "    pin: \"3\" 0 0 0.1 0\n"
            "      top_pad: 3 20 30 30 0\n"
            "      top_paste: 3 18 28 28 0\n"
            "\n"
            "name: \"B\"\n"
            "  units: NM\n"
            "  sel_rect: -635000 -635000 635000 635000\n"
            "  ref_text: 0 0 0 0 0\n"
            "  centroid: 0 25400 -0\n"
            "  n_pins: 1\n"
            "    pin: \"A1\" 0 0 0 0\n"
            "      bottom_pad: 4 25400 12700 12700 2540\n"
            "      bottom_mask: 1 30480 0 0 0\n"
            "\n");
  EXPECT_EQ(written, 2);
}

TEST(WriteLibrary, EmptyLibraryIsOneLineBreak) {
  Library library;
  int written = -1;
  EXPECT_EQ(writeToText(library, &written), "\n");
  EXPECT_EQ(written, 0);
}

TEST(WriteLibrary, ReportsWriteErrors) {
  Library library;
  addFootprint(library, "X", UNITS_MIL).pins.resize(2);
  for (Pin& pin : library.footprints[0]->pins) pin.holeDiameter = 0.03;
  platform::File full(fopen("/dev/full", "w"));
  ASSERT_NE(full, nullptr);
  setvbuf(full.get(), nullptr, _IONBF, 0);  // every piece reaches the device at once
  EXPECT_EQ(writeLibrary(full.get(), library), -1);
}

TEST(LibraryWritable, SmtPinNeedsARealPadOnOneSide) {
  struct Case {
    const char* what;
    double hole;
    uint32_t hasTop, topShape, hasBottom, bottomShape;
    bool writable;
  } cases[] = {
      {"hole pin without pads", 0.03, 0, 0, 0, 0, true},
      {"SMT top pad", 0, 1, 1, 0, 0, true},
      {"SMT bottom pad only", 0, 0, 0, 1, 2, true},
      {"SMT top of shape 0, real bottom", 0, 1, 0, 1, 5, true},
      {"SMT without pads", 0, 0, 0, 0, 0, false},
      {"SMT top of shape 0 only", 0, 1, 0, 0, 0, false},
      {"SMT both of shape 0", 0, 1, 0, 1, 0, false},
      {"SMT shapes in slots never read", 0, 0, 1, 0, 1, false},
  };
  for (const Case& c : cases) {
    Library library;
    Footprint& fp = addFootprint(library, "F", UNITS_MIL);
    fp.pins.resize(2);
    fp.pins[0].holeDiameter = 0.04;  // a good pin first: every pin is looked at
    Pin& pin = fp.pins[1];
    pin.holeDiameter = c.hole;
    pin.hasTopPad = c.hasTop;
    pin.pads.slot(SLOT_TOP_PAD) = pad(c.topShape, 0.01);
    pin.hasBottomPad = c.hasBottom;
    pin.pads.slot(SLOT_BOTTOM_PAD) = pad(c.bottomShape, 0.01);
    EXPECT_EQ(libraryWritable(library), c.writable) << c.what;
  }
}

TEST(WriteLibraryDeathTest, UnwritablePinStopsBeforeAnythingIsWritten) {
  Library library;
  addFootprint(library, "GOOD", UNITS_MIL);
  addFootprint(library, "BAD", UNITS_MIL).pins.resize(1);  // SMT pin, no pads
  std::string path = testing::TempDir() + "kestrin_writer_unwritable.fpl";
  EXPECT_EXIT(
      {
        FILE* stream = fopen(path.c_str(), "w");
        writeLibrary(stream, library);
      },
      testing::ExitedWithCode(1), "");
  // exit() flushes open streams: anything the writer had produced would be here.
  EXPECT_TRUE(test_support::exists(path));
  EXPECT_EQ(test_support::fileText(path), "");
  remove(path.c_str());
}

// Write, read back, write again, over generated libraries.
namespace {

struct Generator {
  std::mt19937 random;
  // Names and texts up to their field limits, and lengths up to a metre in
  // NM, so that some lines come out longer than the reader takes whole.
  bool longFields = false;
  explicit Generator(unsigned seed, bool longFields = false)
      : random(seed), longFields(longFields) {}

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  bool chance() { return below(2) == 0; }
  uint32_t any32() { return static_cast<uint32_t>(random()); }
  uint32_t angle() { return static_cast<uint32_t>(below(360)); }

  // Lengths in inches that exercise the number format: odd fractions, values
  // that round to zero with either sign, integers and plain decimals.
  double length(double fileToInch) {
    if (longFields && below(12) == 0) {
      return std::uniform_real_distribution<double>(-1e9, 1e9)(random) * fileToInch / 3;
    }
    switch (below(8)) {
      case 0: return 0.0;
      case 1: return -0.0000001 * fileToInch;  // written as "-0"
      case 2: return (below(2000) - 1000) / 3.0 * fileToInch;
      case 3: return (below(200000) - 100000) * fileToInch;
      case 4: return std::uniform_real_distribution<double>(-3, 3)(random);
      case 5: return 0.0000004 * fileToInch;  // written as "0"
      case 6: return -1.0 / 7.0;
      default: return (below(20000) - 10000) * 0.0001;
    }
  }
  double positive(double minimum) {
    return minimum + std::uniform_real_distribution<double>(0, 0.2)(random);
  }
  // No double quotes (no escape exists) and no colons (keywords end in one).
  std::string text(size_t maximum) {
    if (longFields && below(6) == 0) maximum = MAX_TEXT_LENGTH;
    static const char letters[] = "abcXYZ019 _-.+#()";
    std::string s;
    size_t n = static_cast<size_t>(below(static_cast<int>(maximum) + 1));
    for (size_t i = 0; i < n; ++i) s += letters[below(sizeof letters - 1)];
    return s;
  }
  std::string name() {
    if (longFields && below(4) == 0) {
      return "N" + text(MAX_TEXT_LENGTH).substr(0, MAX_NAME_LENGTH - 2) + "x";
    }
    return "N" + text(20) + "x";
  }
};

// Magnitudes far past a 64-character number; these convert exactly between
// inches and either unit, so a second write repeats the first.
const double HUGE_VALUES[] = {1e60, -1e60, 3e59, 7.77e40};

Pad copperPad(Generator& g, bool allowNoShape) {
  Pad p;
  p.shape = static_cast<uint32_t>(allowNoShape ? g.below(7) : 1 + g.below(6));
  p.width = g.positive(0.001);
  p.len1 = g.positive(0.001);
  p.len2 = g.positive(0.001);
  // Small enough for the rounded-rectangle check of the reader.
  p.radius = g.chance() ? 0 : std::min(p.width, p.len1 + p.len2) / 5;
  return p;
}

Pad maskPad(Generator& g) {
  Pad p;
  p.shape = static_cast<uint32_t>(g.below(7));
  p.width = g.positive(0);
  p.len1 = g.positive(0);
  p.len2 = g.positive(0);
  p.radius = g.positive(0);
  return p;
}

// Pins in the form the writer keeps whole: an SMT pin has one side, masks and
// pastes come with their pad, connect values only with PIN_CONNECT.
Pin makePin(Generator& g, double fileToInch) {
  Pin pin;
  pin.name = g.name();
  bool smt = g.chance();
  pin.holeDiameter = smt ? 0 : g.positive(0.001);
  pin.x = g.length(fileToInch);
  pin.y = g.length(fileToInch);
  pin.angle = g.angle();
  bool top, inner, bottom;
  if (smt) {
    top = g.chance();
    inner = false;
    bottom = !top;
  } else {
    top = g.chance();
    inner = g.chance();
    bottom = g.chance();
  }
  if (top) {
    pin.hasTopPad = 1;
    pin.pads.slot(SLOT_TOP_PAD) = copperPad(g, !smt);
    if (g.chance()) pin.flags |= PIN_TOP_MASK, pin.pads.slot(SLOT_TOP_MASK) = maskPad(g);
    if (g.chance()) pin.flags |= PIN_TOP_PASTE, pin.pads.slot(SLOT_TOP_PASTE) = maskPad(g);
  }
  if (inner) {
    pin.hasInnerPad = 1;
    pin.pads.slot(SLOT_INNER_PAD) = copperPad(g, true);
  }
  if (bottom) {
    pin.hasBottomPad = 1;
    pin.pads.slot(SLOT_BOTTOM_PAD) = copperPad(g, !smt);
    if (g.chance()) pin.flags |= PIN_BOTTOM_MASK, pin.pads.slot(SLOT_BOTTOM_MASK) = maskPad(g);
    if (g.chance()) pin.flags |= PIN_BOTTOM_PASTE, pin.pads.slot(SLOT_BOTTOM_PASTE) = maskPad(g);
  }
  if ((top || inner || bottom) && g.chance()) {
    pin.flags |= PIN_CONNECT;
    if (top) pin.pads.slot(SLOT_TOP_PAD).connect = static_cast<uint32_t>(g.below(4));
    if (bottom) pin.pads.slot(SLOT_BOTTOM_PAD).connect = static_cast<uint32_t>(g.below(4));
    // Only an inner pad left to carry the connect value: it must carry it.
    if (inner && (g.chance() || (!top && !bottom))) {
      pin.flags |= PIN_INNER_CONNECT;
      pin.pads.slot(SLOT_INNER_PAD).connect = static_cast<uint32_t>(g.below(4));
    }
  }
  return pin;
}

void makeFootprint(Generator& g, Library& library) {
  uint32_t units = static_cast<uint32_t>(g.below(3));  // 0: no units record, written as NM
  Footprint& fp = addFootprint(library, g.name().c_str(), units);
  double fileToInch = units == UNITS_MIL ? MIL_TO_INCH : NM_TO_INCH;
  if (g.chance()) fp.author = g.text(40);
  if (g.chance()) fp.source = g.text(40);
  if (g.chance()) fp.description = g.text(60);
  double x[2] = {g.length(fileToInch), g.length(fileToInch)};
  double y[2] = {g.length(fileToInch), g.length(fileToInch)};
  fp.selRect[0] = std::min(x[0], x[1]);
  fp.selRect[1] = std::min(y[0], y[1]);
  fp.selRect[2] = std::max(x[0], x[1]);
  fp.selRect[3] = std::max(y[0], y[1]);
  fp.refHeight = g.length(fileToInch);
  fp.refX = g.length(fileToInch);
  fp.refY = g.length(fileToInch);
  fp.refAngle = g.angle();
  fp.refWidth = g.length(fileToInch);
  if (g.chance()) {
    fp.flags |= FP_VALUE_TEXT;
    fp.valueHeight = g.length(fileToInch);
    fp.valueX = g.length(fileToInch);
    fp.valueY = g.length(fileToInch);
    fp.valueAngle = g.angle();
    fp.valueWidth = g.length(fileToInch);
  }
  if (g.chance()) {
    fp.flags |= FP_CENTROID;
    fp.centroidType = g.any32();
    fp.centroidX = g.length(fileToInch);
    fp.centroidY = g.chance() ? HUGE_VALUES[g.below(4)] : g.length(fileToInch);
    if (g.chance()) fp.flags |= FP_CENTROID_ANGLE, fp.centroidAngle = g.any32();
  }
  if (g.chance()) {
    fp.flags |= FP_GLUE;
    for (int i = 0, n = 1 + g.below(3); i < n; ++i) {
      fp.glueSpots.push_back({g.any32(), g.length(fileToInch), g.length(fileToInch),
                              g.length(fileToInch)});
    }
  }
  for (int i = 0, n = g.below(3); i < n; ++i) {
    FootprintText t;
    t.text = g.text(10);
    t.height = g.length(fileToInch);
    t.x = g.length(fileToInch);
    t.y = g.length(fileToInch);
    t.angle = g.angle();
    t.strokeWidth = g.length(fileToInch);
    t.mirror = static_cast<uint32_t>(g.below(2));
    t.tag = g.any32();
    fp.texts.push_back(t);
  }
  for (int i = 0, n = g.below(3); i < n; ++i) {
    Polyline poly;
    poly.width = g.length(fileToInch);
    poly.x = g.chance() ? HUGE_VALUES[g.below(4)] : g.length(fileToInch);
    poly.y = g.length(fileToInch);
    poly.closed = g.chance() ? 1 : 0;
    // An open polyline needs a corner: without one the reader reports it.
    for (int c = 0, corners = g.below(4) + (poly.closed ? 0 : 1); c < corners; ++c) {
      poly.corners.push_back({g.length(fileToInch), g.length(fileToInch), g.any32()});
    }
    if (poly.closed) poly.closeStyle = g.any32();
    fp.polylines.push_back(poly);
  }
  for (int i = 0, n = g.below(4); i < n; ++i) fp.pins.push_back(makePin(g, fileToInch));
}

void readText(const std::string& text, Library& library, uint32_t* errors) {
  LoadState load;
  load.loadFileName = "roundtrip.fpl";
  loadLinesFromText(load.reader, text);
  // Warnings (big values, centroids outside the rectangle) are expected here.
  platform::File ignored(fopen("/dev/null", "w"));
  load.errorStream = ignored.get();
  readLibrary(load, library);
  *errors = load.loadErrorCount;
}

// What the reader makes of a length written by the writer: the text of the
// number, converted back with the unit's read factor.
struct ReadBack {
  double writeFactor, readFactor;
  double operator()(double inches) const {
    return strtod(formatNumber(inches * writeFactor).c_str(), nullptr) * readFactor;
  }
};

// The footprint as it reads back after a write: lengths rounded as the
// writer writes them in the footprint's units, no units record read as
// nanometres, and the pin count declared as the pins written.
void expectReadBack(const Footprint& got, const Footprint& written) {
  bool mil = written.units == UNITS_MIL;
  ReadBack readBack{mil ? INCH_TO_MIL : INCH_TO_NM, mil ? MIL_TO_INCH : NM_TO_INCH};
  Footprint want = written;
  want.units = mil ? UNITS_MIL : UNITS_NM;
  want.declaredPinCount = written.pinCount();  // the n_pins record written
  test_support::expectSameFootprint(got, want, {readBack});
}

// A number written as "-0" reads back as a negative zero, and the writer
// writes every zero as "0": that is the one change a second write makes.
std::string withoutNegativeZeros(const std::string& text) {
  static const std::regex negativeZero(" -0(?=[ \n])");
  return std::regex_replace(text, negativeZero, " 0");
}

}  // namespace

TEST(WriteLibrary, RoundTripsGeneratedLibraries) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generator g(seed);
    Library first;
    for (int i = 0, n = 1 + g.below(4); i < n; ++i) makeFootprint(g, first);

    std::string text1 = writeToText(first);
    // The reader splits longer lines; the generator must stay below that.
    for (size_t start = 0, end; (end = text1.find('\n', start)) != std::string::npos;
         start = end + 1) {
      ASSERT_LE(end - start, 127u) << text1.substr(start, end - start);
    }
    Library second;
    uint32_t errors = 0;
    readText(text1, second, &errors);
    ASSERT_EQ(errors, 0u) << text1;
    ASSERT_EQ(second.count(), first.count()) << text1;
    for (uint32_t i = 0; i < first.count(); ++i) {
      expectReadBack(*second.footprints[i], *first.footprints[i]);
    }

    std::string text2 = writeToText(second);
    EXPECT_EQ(text2, withoutNegativeZeros(text1));
    Library third;
    readText(text2, third, &errors);
    EXPECT_EQ(writeToText(third), text2);
    if (HasFailure()) return;
  }
}

// Every library either reads back as it was written, or the check made
// before saving names the footprint and record of a line too long to.
TEST(WriteLibrary, LongFieldsReadBackWholeOrAreRefusedBeforeWriting) {
  int refused = 0, saved = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generator g(seed, true);
    Library first;
    for (int i = 0, n = 1 + g.below(2); i < n; ++i) makeFootprint(g, first);
    std::string text = writeToText(first);
    size_t longest = 0;
    bool allReadBack = true;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      longest = std::max(longest, end - start);
      allReadBack = allReadBack && savedLineReadsBack(text.data() + start, end - start);
    }
    SaveProblem problem = findSaveProblem(first);
    if (problem.kind != SaveProblem::NONE) {
      ++refused;
      ASSERT_EQ(problem.kind, SaveProblem::LINE_TOO_LONG);
      ASSERT_GT(longest, MAX_SAVED_LINE_LENGTH);
      ASSERT_FALSE(allReadBack);
      // The named footprint holds such a line, and no earlier one does.
      for (size_t i = 0; i <= problem.footprint; ++i) {
        Library one;
        one.footprints.push_back(std::make_unique<Footprint>(*first.footprints[i]));
        std::string lines = writeToText(one);
        bool tooLong = false;
        for (size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos;
             start = end + 1) {
          if (savedLineReadsBack(lines.data() + start, end - start)) continue;
          tooLong = true;
          if (i == problem.footprint) {
            std::string line = lines.substr(start, end - start);
            std::string keyword = problem.record.substr(problem.record.rfind(' ') + 1);
            EXPECT_EQ(line.find_first_not_of(' '), line.find(keyword)) << problem.record;
            break;
          }
        }
        EXPECT_EQ(tooLong, i == problem.footprint) << i;
      }
      continue;
    }
    ++saved;
    ASSERT_TRUE(allReadBack);
    Library second;
    uint32_t errors = 0;
    readText(text, second, &errors);
    ASSERT_EQ(errors, 0u) << text;
    ASSERT_EQ(second.count(), first.count()) << text;
    for (uint32_t i = 0; i < first.count(); ++i) {
      expectReadBack(*second.footprints[i], *first.footprints[i]);
    }
    if (HasFailure()) return;
  }
  // Both outcomes were met.
  EXPECT_GT(refused, 30);
  EXPECT_GT(saved, 30);
}

// The longest header texts whose saved line is one past the reader's limit
// with only the closing quote beyond it: saved, they read back whole; one
// character more is refused before anything is written.
TEST(WriteLibrary, HeaderTextsUpToTheClosingQuoteBeyondTheLimitAreSaved) {
  struct Case {
    const char* field;
    size_t longest;  // characters of the text that still read back
  };
  for (const Case& c : {Case{"name", 120}, Case{"author", 118}, Case{"source", 118},
                        Case{"description", 113}}) {
    // Ren and Rot make names and descriptions up to these lengths.
    if (std::string(c.field) == "name") {
      EXPECT_EQ(MAX_SAVED_NAME_LENGTH, c.longest);
    } else if (std::string(c.field) == "description") {
      EXPECT_EQ(MAX_SAVED_DESCRIPTION_LENGTH, c.longest);
    }
    for (size_t length : {c.longest, c.longest + 1}) {
      SCOPED_TRACE(std::string(c.field) + " of " + std::to_string(length));
      Library first;
      auto fp = std::make_unique<Footprint>();
      fp->name = "F";
      const std::string text(length, 'x');
      if (std::string(c.field) == "name") fp->name = text;
      if (std::string(c.field) == "author") fp->author = text;
      if (std::string(c.field) == "source") fp->source = text;
      if (std::string(c.field) == "description") fp->description = text;
      first.footprints.push_back(std::move(fp));
      SaveProblem problem = findSaveProblem(first);
      if (length > c.longest) {
        EXPECT_EQ(problem.kind, SaveProblem::LINE_TOO_LONG);
        EXPECT_EQ(problem.record, c.field);
        continue;
      }
      ASSERT_EQ(problem.kind, SaveProblem::NONE);
      Library second;
      uint32_t errors = 0;
      readText(writeToText(first), second, &errors);
      EXPECT_EQ(errors, 0u);
      ASSERT_EQ(second.count(), 1u);
      expectReadBack(*second.footprints[0], *first.footprints[0]);
    }
  }
}

// A library file in the writer's own layout comes back byte for byte.
TEST(WriteLibrary, ExampleLibraryIsWrittenAsItWasRead) {
  const std::string file = test_support::sourceText("examples/parts.fpl");
  ASSERT_FALSE(file.empty());
  Library library;
  uint32_t errors = 0;
  readText(file, library, &errors);
  ASSERT_EQ(errors, 0u);
  ASSERT_GT(library.count(), 0u);
  EXPECT_EQ(writeToText(library), file);
  EXPECT_EQ(libraryAsText(library), file);
}

// An angle is a whole number of degrees with a sign: one of a full turn or
// more, or below 0, is read as the same direction within 0 to 359 and written
// back that way; within a turn nothing changes.
TEST(WriteLibrary, AnglesComeBackReducedIntoOneTurn) {
  const struct {
    const char* fileAngle;
    unsigned writtenAngle;
  } cases[] = {{"0", 0},        {"90", 90},    {"359", 359},   {"360", 0},
               {"450", 90},     {"720", 0},    {"-90", 270},   {"-450", 270},
               {"-1", 359},     {"-360", 0},   {"-270", 90},   {"-719", 1},
               {"+90", 90},     {"4294967295", 359},  // the bits of -1
               {"-2147483648", 232}, {"2147483647", 127}};
  for (const auto& c : cases) {
    std::string a = c.fileAngle;
    std::string file = "name: \"F\"\n  units: MIL\n  sel_rect: 0 0 0 0\n  ref_text: 10 0 0 " + a +
                       " 1\n  value_text: 10 0 0 " + a + " 1\n  text: \"T\" 10 0 0 " + a +
                       " 1 0 0\n  n_pins: 1\n    pin: \"1\" 0 0 0 " + a +
                       "\n      top_pad: 1 10 0 0 0\n";
    Library library;
    uint32_t errors = 0;
    readText(file, library, &errors);
    ASSERT_EQ(errors, 0u);
    std::string w = std::to_string(c.writtenAngle);
    std::string written = writeToText(library);
    SCOPED_TRACE("file angle " + a);
    EXPECT_NE(written.find("ref_text: 10 0 0 " + w + " 1\n"), std::string::npos) << written;
    EXPECT_NE(written.find("value_text: 10 0 0 " + w + " 1\n"), std::string::npos) << written;
    EXPECT_NE(written.find("text: \"T\" 10 0 0 " + w + " 1 0 0\n"), std::string::npos) << written;
    EXPECT_NE(written.find("pin: \"1\" 0 0 0 " + w + "\n"), std::string::npos) << written;
  }
}

// A library large enough to be made into text on several threads is written
// as one footprint after another makes it, and the check before saving names
// the first footprint in library order with a line too long, wherever the
// threads came upon the others.
TEST(WriteLibrary, LargeLibrariesAreWrittenAndCheckedInLibraryOrder) {
  Generator g(7);
  Library library;
  for (int i = 0; i < 1500; ++i) makeFootprint(g, library);
  ASSERT_EQ(findSaveProblem(library).kind, SaveProblem::NONE);
  int written = 0;
  const std::string text = writeToText(library, &written);
  EXPECT_EQ(written, 1500);
  EXPECT_EQ(text, libraryAsText(library));
  // Footprints with lines too long at 700, 1100 and 1400: the first is named.
  Generator longOnes(11, true);
  std::vector<std::unique_ptr<Footprint>> tooLong;
  std::string firstRecord;
  while (tooLong.size() < 3) {
    Library one;
    makeFootprint(longOnes, one);
    const SaveProblem alone = findSaveProblem(one);
    if (alone.kind != SaveProblem::LINE_TOO_LONG) continue;
    if (tooLong.size() == 1) firstRecord = alone.record;
    tooLong.push_back(std::move(one.footprints[0]));
  }
  const size_t at[] = {1400, 700, 1100};
  for (size_t k = 0; k < 3; ++k) library.footprints[at[k]] = std::move(tooLong[k]);
  for (int round = 0; round < 5; ++round) {
    const SaveProblem problem = findSaveProblem(library);
    EXPECT_EQ(problem.kind, SaveProblem::LINE_TOO_LONG);
    EXPECT_EQ(problem.footprint, 700u);
    EXPECT_EQ(problem.record, firstRecord);
  }
}
