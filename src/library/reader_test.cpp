#include "library/reader.h"

#include <gtest/gtest.h>

#include <string>

#include "library/reader_test_support.h"

using reader_test::ReadResult;
using reader_test::fatalCodeOf;
using reader_test::readText;

namespace {

// A footprint's first lines in MIL, with a 2 x 2 inch selection rectangle;
// the records under test follow on line 4.
const std::string MIL_HEADER =
    "name: \"F\"\n"
    "  units: MIL\n"
    "  sel_rect: -1000 -1000 1000 1000\n";

// Builds a message in the form used inside a named footprint. The newline comes first, so the
// messages of several records can be joined with + in the order they are expected. Bad name
// records and the LibInfo note have another form, without the dash, and are spelled out where they
// are tested.
std::string message(unsigned line, const std::string& text, const char* name = "F") {
  return "\n   ** (t.fpl - line " + std::to_string(line) + ") \"" + name + "\" " + text + " **";
}

}  // namespace

TEST(ReadLibrary, ReadsEveryHeaderRecordInItsUnit) {
  ReadResult r;
  readText(r,
           "name: \"SOIC8\"\n"
           "author: \"A. Author\"\n"
           "source: \"datasheet\"\n"
           "description: \"8 pin SOIC\"\n"
           "  units: MIL\n"
           "  sel_rect: -100 -50 100 50\n"
           "  ref_text: 50 0 60 90 5\n"
           "  value_text: 40 1 -60 450 4\n"
           "  centroid: 1 10 20 45\n"
           "  adhesive: 7 20 30 -30\n"
           "  text: \"HELLO\" 30 5 6 270 3 1 9\n"
           "  outline_polyline: 8 -100 -50\n"
           "    next_corner: 100 -50 0\n"
           "    next_corner: 100 50 1\n"
           "    close_polyline: 2\n"
           "  n_pins: 0\n");
  EXPECT_EQ(r.messages, "");
  ASSERT_EQ(r.count, 1u);
  const Footprint& f = r.footprint();
  EXPECT_EQ(f.name, "SOIC8");
  EXPECT_EQ(f.author, "A. Author");
  EXPECT_EQ(f.source, "datasheet");
  EXPECT_EQ(f.description, "8 pin SOIC");
  EXPECT_EQ(f.units, UNITS_MIL);
  // Lengths are held in inches whatever the unit of the file: with MIL a value is divided by 1000,
  // so -100 becomes -0.1.
  EXPECT_DOUBLE_EQ(f.selRect[0], -0.1);
  EXPECT_DOUBLE_EQ(f.selRect[3], 0.05);
  EXPECT_DOUBLE_EQ(f.refHeight, 0.05);
  EXPECT_DOUBLE_EQ(f.refY, 0.06);
  // Text angles are turned round when stored: 90 becomes 270, and the free text's 270 below
  // becomes 90. The centroid angle is not, so 45 stays 45.
  EXPECT_EQ(f.refAngle, 270u);
  EXPECT_DOUBLE_EQ(f.refWidth, 0.005);
  EXPECT_DOUBLE_EQ(f.valueY, -0.06);
  EXPECT_EQ(f.valueAngle, 270u);  // 450 is 90
  // The centroid needs three values; the angle is an optional fourth, with a flag of its own. The
  // reference text is read as well but adds no flag to this set.
  EXPECT_EQ(f.flags, FP_VALUE_TEXT | FP_CENTROID | FP_CENTROID_ANGLE | FP_GLUE);
  EXPECT_EQ(f.centroidType, 1u);
  EXPECT_DOUBLE_EQ(f.centroidY, 0.02);
  EXPECT_EQ(f.centroidAngle, 45u);  // stored as read
  ASSERT_EQ(f.glueSpots.size(), 1u);
  EXPECT_EQ(f.glueSpots[0].tag, 7u);
  EXPECT_DOUBLE_EQ(f.glueSpots[0].diameter, 0.02);
  ASSERT_EQ(f.texts.size(), 1u);
  EXPECT_EQ(f.texts[0].text, "HELLO");
  EXPECT_DOUBLE_EQ(f.texts[0].strokeWidth, 0.003);
  EXPECT_EQ(f.texts[0].angle, 90u);
  EXPECT_EQ(f.texts[0].mirror, 1u);
  EXPECT_EQ(f.texts[0].tag, 9u);
  ASSERT_EQ(f.polylines.size(), 1u);
  const Polyline& p = f.polylines[0];
  EXPECT_DOUBLE_EQ(p.width, 0.008);
  EXPECT_EQ(p.closed, 1u);
  // The start point in the polyline's header is not among the corners: the two entries come from
  // the two next_corner lines, so corners[1] is the point 100, 50. The close line adds no corner,
  // just the closed mark and its style.
  EXPECT_EQ(p.corners.size(), 2u);
  EXPECT_EQ(p.closeStyle, 2u);
  EXPECT_DOUBLE_EQ(p.corners[1].y, 0.05);
  EXPECT_EQ(p.corners[1].sideStyle, 1u);
  EXPECT_EQ(f.pinCount(), 0u);
  ASSERT_EQ(r.load.libInfoCount(), 1u);
  EXPECT_EQ(r.load.libInfoTable[0].name, "SOIC8");
}

// Quoted text is data: a record keyword inside it selects nothing.
TEST(ReadLibrary, KeywordsInsideQuotesSelectNoRecord) {
  const struct {
    const char* line;  // follows the header, before one pin
    const char* description;
    const char* text;
  } cases[] = {
      {"description: \"N-FET, pin name: G S D\"", "N-FET, pin name: G S D", nullptr},
      {"description: \"units: inch\"", "units: inch", nullptr},
      {"  text: \"units: mm\" 10 0 0 0 1 0 0", nullptr, "units: mm"},
      {"  text: \"n_pins: 7\" 10 0 0 0 1 0 0", nullptr, "n_pins: 7"},
      {"  text: \"sel_rect: 1 2 3 4\" 10 0 0 0 1 0 0", nullptr, "sel_rect: 1 2 3 4"},
      {"  text: \"outline_polyline: 1 2 3\" 10 0 0 0 1 0 0", nullptr, "outline_polyline: 1 2 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ReadResult r;
    // The pin's mask line ends in a quoted bottom_pad, so every case also tries a quoted keyword
    // among the pin records, where a wrong match would show in hasBottomPad.
    readText(r, MIL_HEADER + c.line +
                    "\n  n_pins: 1\n    pin: \"1\" 0 0 0 0\n      top_pad: 1 10 0 0 0\n"
                    "      top_mask: 1 12 0 0 0 \"bottom_pad: 1\"\n");
    EXPECT_EQ(r.messages, "");
    ASSERT_EQ(r.count, 1u);
    const Footprint& f = r.footprint();
    // These fields were set by the header. A quoted keyword taken for a record would overwrite one
    // of them: the sel_rect case, for example, would leave 0.003 in selRect[2] instead of 1.0.
    EXPECT_EQ(f.name, "F");
    EXPECT_EQ(f.units, UNITS_MIL);
    EXPECT_DOUBLE_EQ(f.selRect[2], 1.0);
    EXPECT_TRUE(f.polylines.empty());
    if (c.description) {
      EXPECT_EQ(f.description, c.description);
    }
    if (c.text) {
      ASSERT_EQ(f.texts.size(), 1u);
      EXPECT_EQ(f.texts[0].text, c.text);
    }
    ASSERT_EQ(f.pinCount(), 1u);
    EXPECT_EQ(f.pins[0].flags & PIN_TOP_MASK, PIN_TOP_MASK);
    EXPECT_EQ(f.pins[0].hasBottomPad, 0u);
  }
}

// A quoted "next_corner" after a polyline is a text, not one of its corners.
TEST(ReadLibrary, QuotedCornerKeywordEndsThePolyline) {
  ReadResult r;
  // The text line has no corner keyword outside its quotes, so it ends the open polyline and is
  // then read as a record of its own. Taken for a corner, it would give two corners and no text.
  readText(r, MIL_HEADER +
                  "  outline_polyline: 1 0 0\n    next_corner: 10 10 0\n"
                  "  text: \"next_corner: 5 5 0\" 10 0 0 0 1 0 0\n");
  EXPECT_EQ(r.messages, "");
  const Footprint& f = r.footprint();
  ASSERT_EQ(f.polylines.size(), 1u);
  EXPECT_EQ(f.polylines[0].corners.size(), 1u);
  ASSERT_EQ(f.texts.size(), 1u);
  EXPECT_EQ(f.texts[0].text, "next_corner: 5 5 0");
}

TEST(ReadLibrary, UnitFactorIsNmUntilTheFirstUnitsRecordThenCarriesOver) {
  ReadResult r;
  readText(r,
           "name: \"A\"\n  sel_rect: 0 0 25400000 2540000\n\n"
           "name: \"B\"\n  units: MIL\n  sel_rect: 0 0 1000 100\n\n"
           "name: \"C\"\n  sel_rect: 0 0 2000 200\n");
  ASSERT_EQ(r.count, 3u);
  EXPECT_EQ(r.footprint(0).units, 0u);
  // Without any units record so far, 25400000 is taken as nanometres, which is 25.4 mm or 1 inch.
  // B's 1000 MIL come to the same width.
  EXPECT_DOUBLE_EQ(r.footprint(0).selRect[2], 1.0);
  EXPECT_DOUBLE_EQ(r.footprint(1).selRect[2], 1.0);
  // C has no units record of its own: still MIL from B, its code stays 0.
  EXPECT_EQ(r.footprint(2).units, 0u);
  // C's 2000 is 2 inches by the factor left over from B. The units code belongs to the footprint
  // and the factor to the whole read, so a code of 0 does not mean that the values were
  // nanometres.
  EXPECT_DOUBLE_EQ(r.footprint(2).selRect[2], 2.0);
}

TEST(ReadLibrary, FileStructure) {
  struct Case {
    const char* what;
    const char* text;
    const char* names;  // the footprints read, joined by ","
  } cases[] = {
      {"no name line", "author: \"x\"\n  units: MIL\n", ""},
      {"one blank or tab before a name line", " name: \"A\"\n\n\tname: \"B\"\n", "A,B"},
      {"two blanks hide a footprint", "  name: \"A\"\n  units: MIL\n\nname: \"B\"\n", "B"},
      {"records after a blank line belong to none",
       "name: \"A\"\n \t\nname2: \"x\"\n  units: MIL\nname: \"B\"\n", "A,B"},
      {"name line without a separator renames the footprint", "name: \"A\"\nname: \"B\"\n", "B"},
      {"name: inside a description is no name record",
       "name: \"A\"\ndescription: \"has name: in it\"\n", "A"},
      {"leading blanks of a name are dropped", "name: \"  X Y\"\n", "X Y"},
  };
  for (const Case& c : cases) {
    ReadResult r;
    readText(r, c.text);
    std::string names;
    for (const auto& f : r.library.footprints) names += (names.empty() ? "" : ",") + f->name;
    EXPECT_EQ(names, c.names) << c.what;
    // Records outside a footprint are passed over without a message. The case that renames a
    // footprint does cause a note, but that goes to the console text and not to the messages
    // checked here.
    EXPECT_EQ(r.messages, "") << c.what;
    EXPECT_EQ(r.load.libInfoCount(), r.count) << c.what;
  }
}

TEST(ReadLibrary, UnmatchedLinesAreIgnoredAndTheHeaderEndsAtEof) {
  ReadResult r;
  // The value_text line has words between the keyword and its colon, so it selects nothing, which
  // the flags of 0 confirm. The last line has no line end and no blank line after it, yet its
  // author is still read.
  readText(r, MIL_HEADER + "; a comment\nvalue_text is not here: 1 2\n  author: \"x\"");
  EXPECT_EQ(r.messages, "");
  ASSERT_EQ(r.count, 1u);
  EXPECT_EQ(r.footprint().author, "x");
  EXPECT_EQ(r.footprint().flags, 0u);
  EXPECT_EQ(r.footprint().pinCount(), 0u);
  EXPECT_FALSE(r.footprint().hasDataErrors());
}

TEST(ReadLibrary, SecondNameRecordKeepsOneLibInfoEntryAndSaysSo) {
  ReadResult r;
  readText(r, "name: \"A\"\n  units: MIL\nname: \"B\"\n  sel_rect: 0 0 1\n\nname: \"C\"\n");
  ASSERT_EQ(r.count, 2u);
  EXPECT_EQ(r.console, "\n   ** (t.fpl line 3) LibInfo sync error **");
  ASSERT_EQ(r.load.libInfoCount(), 2u);
  EXPECT_EQ(r.load.libInfoTable[0].name, "B");
  EXPECT_EQ(r.load.libInfoTable[0].errorCount, 1u);
  EXPECT_EQ(r.load.libInfoTable[1].name, "C");
  EXPECT_EQ(r.load.libInfoTable[1].index, 1u);
  EXPECT_EQ(r.messages, message(4, "sel_rect record missing 1 parameter", "B"));
}

// Each error: its exact message and line, one error counted against the
// footprint, which stays in the library; the next footprint reads normally.
TEST(ReadLibrary, HeaderErrors) {
  // The missing count is the values wanted less those read before the first that is no number: "1
  // 2 x 4" gives two of four, so 2 are missing although a 4 follows. In the text record without a
  // closing quote, the numbers belong to the text, so all 7 values are missing.
  struct Case {
    std::string records;  // after MIL_HEADER, from line 4
    std::string expected;
  } cases[] = {
      {"  units: mil\n", message(4, "unknown units: [units: mil] in footprint \"F\"")},
      {"  sel_rect:\n", message(4, "sel_rect record missing 4 parameters")},
      {"  sel_rect: 1 2 3\n", message(4, "sel_rect record missing 1 parameter")},
      {"  sel_rect: 1 2 x 4\n", message(4, "sel_rect record missing 2 parameters")},
      {"  sel_rect: 5 0 4 1\n", message(4, "invalid sel_rect values: min > max")},
      {"  sel_rect: 0 5 4 1\n", message(4, "invalid sel_rect values: min > max")},
      {"  ref_text: 1 2 3 4\n", message(4, "ref_text record missing 1 parameter")},
      {"  ref_text: 1 2 3 x 6\n", message(4, "ref_text record missing 2 parameters")},
      {"\tvalue_text: 1\n", message(4, "value_text record missing 4 parameters")},
      {"  centroid: 0 1\n", message(4, "centroid record missing 1 parameter")},
      {"  centroid:  \n", message(4, "centroid record missing 3 parameters")},
      {"  adhesive: 1 2 3\n", message(4, "adhesive record missing 1 parameter")},
      {"  text: no quote 1 2 3 4 5 6 7\n", message(4, "bad footprint text record: no quoted text")},
      {"  text: \"T\" 1 2 3 4 5 6\n", message(4, "text record missing 1 parameter")},
      {"  text: \"T 1 2 3 4 5 6 7\n", message(4, "text record missing 7 parameters")},
      {"  outline_polyline: 1 2\n", message(4, "polyline header missing 1 parameter")},
      {"  outline_polyline:\n", message(4, "polyline header missing 3 parameters")},
      {"  n_pins: x\n", message(4, "n_pins record missing 1 parameter")},
      // Two warnings and then an error: all three messages, one error.
      {"  ref_text: 20000 40000 0 0 1\n  sel_rect: 1\n",
       message(4, "Warning: Ref text size is over 10 in.") +
           message(4, "Warning: Ref text is over 30 in. from footprint origin") +
           message(5, "sel_rect record missing 3 parameters")},
  };
  for (const Case& c : cases) {
    ReadResult r;
    // The n_pins line is left behind when the footprint stops at its error. The blank line and
    // NEXT after it show that the search for the next name record is not upset by such leftovers.
    readText(r, MIL_HEADER + c.records + "  n_pins: 0\n\nname: \"NEXT\"\n  units: MIL\n");
    EXPECT_EQ(r.messages, c.expected) << c.records;
    ASSERT_EQ(r.count, 2u) << c.records;
    EXPECT_EQ(r.load.loadErrorCount, 1u) << c.records;
    EXPECT_EQ(r.load.libInfoTable[0].errorCount, 1u) << c.records;
    EXPECT_EQ(r.load.libInfoTable[1].errorCount, 0u) << c.records;
    EXPECT_EQ(r.footprint(1).name, "NEXT") << c.records;
  }
}

TEST(ReadLibrary, LongMessagesAreWrittenWhole) {
  const std::string name(120, 'n');
  const std::string units = "units: " + std::string(119, 'x');
  ReadResult r;
  readText(r, "name: \"" + name + "\"\n" + units + "\n");
  std::string expected = message(3, "unknown units: [" + units + "] in footprint \"" + name + "\"",
                                 name.c_str());
  EXPECT_GT(expected.size(), 400u);
  EXPECT_EQ(r.messages, expected);
}

TEST(ReadLibrary, BadNameRecordIsReportedWithoutTheName) {
  for (const char* line : {"name: \"\"", "name: \"   \"", "name: no quotes", " name:"}) {
    ReadResult r;
    readText(r, std::string("\n") + line + "\n  units: MIL\n");
    std::string trimmed = line[0] == ' ' ? line + 1 : line;
    EXPECT_EQ(r.messages, "\n   ** (t.fpl line 2) bad name record: [" + trimmed + "] **") << line;
    ASSERT_EQ(r.count, 1u);
    EXPECT_EQ(r.footprint().name, "");
    EXPECT_EQ(r.footprint().units, 0u) << "the footprint ended at its name";
    EXPECT_EQ(r.load.libInfoTable[0].errorCount, 1u);
  }
}

TEST(ReadLibrary, ShortRecordsLeaveTheirStatedValues) {
  ReadResult r;
  readText(r, MIL_HEADER + "  centroid: 1 2 3 4\n  ref_text: 1 2 3 4 5\n  sel_rect: 1 2\n");
  // The header had set this side to -1 inch and the short record offers 1, but neither value
  // stays: a sel_rect with too few values leaves zeros here.
  EXPECT_DOUBLE_EQ(r.footprint().selRect[0], 0.0);
  EXPECT_DOUBLE_EQ(r.footprint().selRect[1], 0.0);

  ReadResult inverted;
  readText(inverted, MIL_HEADER + "  sel_rect: 5 0 4 1\n");
  // All four values were read, so the check of 5 against 4 fails before they are converted. The
  // rectangle then holds 5.0 and not 0.005, so its numbers are no inches after this error.
  EXPECT_DOUBLE_EQ(inverted.footprint().selRect[0], 5.0) << "kept as read, unconverted";

  ReadResult text;
  readText(text, MIL_HEADER + "  text: \"A\" 1 2 3 4 5 6 7\n  text: \"B\" 1\n");
  ASSERT_EQ(text.footprint().texts.size(), 1u) << "the failed text is not counted";

  ReadResult centroid;
  readText(centroid, MIL_HEADER + "  centroid: 1 2\n");
  // Type 1 was read from the line, yet neither the type nor the flag is set, because the third
  // value is missing.
  EXPECT_EQ(centroid.footprint().centroidType, 0u);
  EXPECT_EQ(centroid.footprint().flags & FP_CENTROID, 0u);
}

TEST(ReadLibrary, Warnings) {
  // Each record goes just past one limit and keeps clear of the others, so one warning is
  // expected. The rectangle from -15000 to 15001 is 30.001 inches wide, and a stroke of 5.001
  // exceeds half of a height of 10. The centroid cases lie 1 mil beyond the header's rectangle.
  struct Case {
    const char* records;
    const char* expected;  // the one warning, on line 4
  } cases[] = {
      {"  sel_rect: -15000 0 15001 10\n", "Warning: F select rectangle very large (over 30 in)"},
      {"  sel_rect: 0 -15000 10 15001\n", "Warning: F select rectangle very large (over 30 in)"},
      {"  ref_text: 10001 0 0 0 1\n", "Warning: Ref text size is over 10 in."},
      {"  ref_text: 10 -30001 0 0 1\n", "Warning: Ref text is over 30 in. from footprint origin"},
      {"  ref_text: 10 0 0 0 5.001\n", "Warning: Ref text stroke is over half the height"},
      {"  value_text: 10001 0 0 0 1\n", "Warning: Value text size is over 10 in."},
      {"  value_text: 10 0 30001 0 1\n", "Warning: Value text is over 30 in. from footprint origin"},
      {"  value_text: 10 0 0 0 6\n", "Warning: Value text stroke is over half the height"},
      {"  centroid: 0 1001 0\n", "Warning: Centroid is outside of select rectangle"},
      {"  centroid: 0 0 -1001\n", "Warning: Centroid is outside of select rectangle"},
      {"  adhesive: 0 1001 0 0\n", "Warning: Adhesive size over 1.0 in"},
      {"  adhesive: 0 10 0 -30001\n", "Warning: Adhesive spot is over 30 in. from footprint origin"},
      {"  text: \"T\" 10001 0 0 0 1 0 0\n", "Warning: text size is over 10 in."},
      {"  text: \"T\" 10 30001 0 0 1 0 0\n", "Warning: text is over 30 in. from footprint origin"},
      {"  text: \"T\" 10 0 0 0 6 0 0\n", "Warning: text stroke is over half the height"},
  };
  for (const Case& c : cases) {
    ReadResult r;
    readText(r, MIL_HEADER + c.records + "  author: \"after\"\n");
    EXPECT_EQ(r.messages, message(4, c.expected)) << c.records;
    EXPECT_EQ(r.load.loadWarningCount, 1u) << c.records;
    EXPECT_EQ(r.load.loadErrorCount, 0u) << c.records;
    EXPECT_EQ(r.footprint().author, "after") << "reading goes on: " << c.records;
  }
}

TEST(ReadLibrary, WarningThresholdsAreExclusive) {
  struct Case {
    // Heights of 0.004 for the reference text and 0.005 for a free text are not above the limits
    // from which strokes are checked, so even a stroke of 4 passes. At a height of 6 the same
    // stroke is over the half, 3, and warns. The adhesive spot at 30000, -30000 is about 42 inches
    // from the origin and does not warn: each coordinate is compared with 30 by itself.
    const char* records;
    unsigned warnings;
  } cases[] = {
      {"  sel_rect: -15000 0 15000 10\n", 0},     // exactly 30 in
      {"  sel_rect: 0 0 30001 10\n", 1},
      {"  ref_text: 4 0 0 0 4\n", 0},             // height 0.004 never warns
      {"  ref_text: 10 0 0 0 5\n", 0},            // half the height exactly
      {"  ref_text: 10 0 0 0 5.5\n", 1},
      {"  text: \"T\" 5 0 0 0 4 0 0\n", 0},       // text's own limit: 0.005
      {"  text: \"T\" 6 0 0 0 4 0 0\n", 1},
      {"  centroid: 0 1000 -1000\n", 0},          // on the rectangle's edge
      {"  centroid: 0 30000 0\n", 1},             // outside only, not over 30
      {"  adhesive: 0 1000 30000 -30000\n", 0},
  };
  for (const Case& c : cases) {
    ReadResult r;
    readText(r, MIL_HEADER + c.records);
    EXPECT_EQ(r.load.loadWarningCount, c.warnings) << c.records << r.messages;
  }
}

TEST(ReadLibrary, ValuesAreReadAsTheCLibraryReadsThem) {
  ReadResult r;
  readText(r, MIL_HEADER +
                  "  ref_text:1e1 +2.5-3 -1 4xyz\n"  // the stroke width runs into text
                  "  centroid: -1 0 0 -90\n");
  const Footprint& f = r.footprint();
  EXPECT_EQ(r.messages, "");
  EXPECT_DOUBLE_EQ(f.refHeight, 0.01);
  // "+2.5-3" is two values without a blank between them: the first ends where the minus sign
  // cannot continue it, and -3 is left for y. In the same way "4xyz" gives 4, and what follows is
  // ignored.
  EXPECT_DOUBLE_EQ(f.refX, 0.0025);
  EXPECT_DOUBLE_EQ(f.refY, -0.003);
  // Angles and types are unsigned, so -1 wraps to 0xFFFFFFFF before the angle is turned round. The
  // centroid's -90 is likewise held as 4294967206.
  EXPECT_EQ(f.refAngle, flipAngle(0xFFFFFFFFu));
  EXPECT_DOUBLE_EQ(f.refWidth, 0.004);
  EXPECT_EQ(f.centroidType, 0xFFFFFFFFu);
  EXPECT_EQ(f.centroidAngle, static_cast<uint32_t>(-90));
}

TEST(ReadLibrary, Polylines) {
  struct Case {
    const char* what;
    const char* lines;  // after the header "  outline_polyline: 10 0 0" on line 4
    const char* error;  // "" for none
    unsigned line;
    size_t polylines;
    int corners;
    uint32_t closed;
  } cases[] = {
      {"three corners and a close",
       "next_corner: 1 2 0\nnext_corner: 3 4 0\nnext_corner: 5 6 0\nclose_polyline: 0\n", "", 0, 1,
       3, 1},
      {"open", "  next_corner: 1 2 0\n  next_corner: 3 4 0\n", "", 0, 1, 2, 0},
      {"keyword anywhere", "x next_corner: 1 2 3 y\n", "", 0, 1, 1, 0},
      {"degenerate", "  author: \"x\"\n", "degenerate Polyline record", 5, 1, 0, 0},
      {"degenerate at a blank line", "\n", "degenerate Polyline record", 5, 1, 0, 0},
      {"close before the last corner line", "close_polyline: 0\nnext_corner: 1 2 0\n",
       "footprint poly scan error", 5, 0, 0, 0},
      {"keyword without its colon", "next_corner: 1 2 0\nnext_corner 1 2 0\n",
       "footprint poly scan error", 6, 0, 0, 0},
      {"short corner", "next_corner: 1 2 0\nnext_corner: 1\n",
       "next_corner record missing 2 parameters", 6, 0, 0, 0},
      {"short close", "next_corner: 1 2 0\nclose_polyline:\n", "close_polyline record missing 1 parameter",
       6, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ReadResult r;
    // The added line end gives a blank line after the records, so that a polyline does not run
    // into the end of the file, which is an error of its own.
    readText(r, MIL_HEADER + "  outline_polyline: 10 0 0\n" + c.lines + "\n");
    std::string expected = *c.error ? message(c.line, c.error) : "";
    EXPECT_EQ(r.messages, expected) << c.what;
    const Footprint& f = r.footprint();
    // A degenerate polyline stays in the footprint with no corners, while one that fails during
    // its corners or its close is taken out again. Code that walks the polylines must therefore
    // cope with an empty corner list.
    ASSERT_EQ(f.polylines.size(), c.polylines) << c.what;
    if (c.polylines == 0) continue;
    EXPECT_EQ(f.polylines[0].corners.size(), static_cast<size_t>(c.corners)) << c.what;
    EXPECT_EQ(f.polylines[0].closed, c.closed) << c.what;
  }
}

TEST(ReadLibrary, PolylineCountingPassDoesNotAdvanceTheLineNumber) {
  ReadResult r;
  readText(r, MIL_HEADER +
                  "  outline_polyline: 10 0 0\n"  // 4
                  "    next_corner: 1 2 0\n"      // 5
                  "    close_polyline: 3\n"       // 6
                  "  sel_rect: 9\n");             // 7
  EXPECT_EQ(r.messages, message(7, "sel_rect record missing 3 parameters"));
  ASSERT_EQ(r.footprint().polylines.size(), 1u);
  EXPECT_EQ(r.footprint().polylines[0].closeStyle, 3u);
  EXPECT_DOUBLE_EQ(r.footprint().polylines[0].corners[0].y, 0.002);
}

TEST(ReadLibrary, PolylineDegenerateReturnsToTheLineAfterItsHeader) {
  // The line that ended the counting is read again, here by the scan for the
  // next footprint.
  ReadResult r;
  readText(r, MIL_HEADER + "  outline_polyline: 10 0 0\nname: \"G\"\n  units: MIL\n");
  ASSERT_EQ(r.count, 2u);
  EXPECT_EQ(r.footprint(1).name, "G");
  EXPECT_EQ(r.messages, message(5, "degenerate Polyline record"));
}

TEST(ReadLibrary, PolylineAtTheEndOfTheFileIsAnError) {
  ReadResult r;
  readText(r, MIL_HEADER + "  outline_polyline: 10 0 0\n    next_corner: 1 2 0\n");
  // The corner itself is complete; what fails is that the file ends before a line that shows the
  // polyline is over. The same open polyline followed by a blank line is accepted.
  EXPECT_EQ(r.messages, message(5, "premature EOF in footprint poly"));
  EXPECT_TRUE(r.footprint().polylines.empty());
}

TEST(ReadLibrary, LongLinesAreReadInCountedPieces) {
  // A description line without indentation holds at most 113 characters of
  // text; the rest of the line is a line of its own.
  const std::string text200(200, 'd');
  ReadResult r;
  readText(r, "name: \"F\"\ndescription: \"" + text200 + "\"\n  units: MIL\n  sel_rect: 1\n");
  EXPECT_EQ(r.footprint().description, text200.substr(0, 113));
  EXPECT_EQ(r.messages, message(5, "sel_rect record missing 3 parameters"));
}

TEST(ReadLibrary, LineOfExactlyTheLimitDoesNotEndTheFootprint) {
  // Its line end comes back as an empty piece, which is counted as a line but
  // is no blank line of the file.
  const std::string description = "description: \"" + std::string(112, 'd') + "\"";
  ASSERT_EQ(description.size(), 127u);
  ReadResult r;
  readText(r, "name: \"F\"\n" + description + "\n  units: MIL\n  sel_rect: 1\n");
  EXPECT_EQ(r.footprint().description, std::string(112, 'd'));
  // The units record follows the empty piece. Had that piece been taken for a blank line, the
  // footprint would have ended there and its units code would be 0.
  EXPECT_EQ(r.footprint().units, UNITS_MIL);
  EXPECT_EQ(r.messages, message(5, "sel_rect record missing 3 parameters"));
}

TEST(ReadLibrary, CrLfFileReadsAsLf) {
  std::string lf = MIL_HEADER +
                   "  text: \"T\" 1 2 3 4 5 6 7\n"
                   "  outline_polyline: 1 2 3\n  next_corner: 1 2 0\n"
                   "  n_pins: 1\n    pin: \"1\" 10 0 0 0\n      top_pad: 1 20 0 0\n\n"
                   "name: \"G\"\n  sel_rect: 1\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ReadResult a, b;
  readText(a, lf);
  readText(b, crlf);
  EXPECT_EQ(a.messages, b.messages);
  EXPECT_EQ(b.messages, message(12, "sel_rect record missing 3 parameters", "G"));
  ASSERT_EQ(b.count, 2u);
  EXPECT_EQ(b.footprint().texts[0].text, "T");
  EXPECT_EQ(b.footprint().pins[0].name, "1");
  EXPECT_EQ(b.footprint().pins[0].hasTopPad, 1u);
}

TEST(ReadLibrary, FootprintLimit) {
  std::string text;
  // The loop runs up to and including the limit, so the text holds 8193 footprints, F0 to F8192.
  // The last is the one left out, and F8191 is the last one kept.
  for (unsigned i = 0; i <= MAX_FOOTPRINTS; ++i) text += "name: \"F" + std::to_string(i) + "\"\n\n";
  ReadResult r;
  readText(r, text);
  EXPECT_EQ(r.count, MAX_FOOTPRINTS);
  EXPECT_EQ(r.library.footprints.back()->name, "F8191");
  EXPECT_EQ(r.console, "\nWarning: Footprint limit reached! Only the first 8192 loaded.");
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(r.load.libInfoCount(), MAX_FOOTPRINTS);
  EXPECT_TRUE(r.library.loadedInPart);

  // Exactly 8192 footprints also reach the limit, but the library is whole.
  std::string exact = text.substr(0, text.rfind("name:"));
  ReadResult full;
  readText(full, exact);
  EXPECT_EQ(full.count, MAX_FOOTPRINTS);
  // The note appears as soon as the limit is reached, even if nothing is left to read. Whether
  // footprints were really left out can be told from loadedInPart and not from the console text.
  EXPECT_EQ(full.console, r.console);
  EXPECT_FALSE(full.library.loadedInPart);
}

TEST(ReadLibrary, StartsAfresh) {
  ReadResult r;
  readText(r, "name: \"\"\n");
  loadLinesFromText(r.load.reader, "name: \"A\"\n");
  // The second text is read into the same load state and library, which still hold an error and a
  // nameless footprint from the first. Both must be cleared by the read itself, or the counts here
  // would be 2 and 1.
  EXPECT_EQ(readLibrary(r.load, r.library), 1u);
  EXPECT_EQ(r.load.loadErrorCount, 0u);
  EXPECT_EQ(r.load.libInfoCount(), 1u);
  EXPECT_EQ(r.footprint().name, "A");
}

TEST(ReadLibrary, MemoryExhaustionStopsWithTheRecordsCode) {
  // A limit that holds one footprint record but not many entries of an array.
  const size_t limit = sizeof(Footprint);
  auto repeated = [](const std::string& line, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += line;
    return text;
  };
  const std::string head = "name: \"F\"\n";
  // One byte less than a footprint needs, so the very first one cannot be made.
  EXPECT_EQ(fatalCodeOf(head, sizeof(Footprint) - 1), 1662);
  // The quotient is the number of entries that fit, and one more exceeds the limit. With 100 bytes
  // and entries of 24, for instance, four would fit and the fifth would stop the program.
  EXPECT_EQ(fatalCodeOf(head + repeated("adhesive: 1 2 3 4\n", limit / sizeof(GlueSpot) + 1), limit),
            1912);
  EXPECT_EQ(fatalCodeOf(head + repeated("text: \"T\" 1 2 3 4 5 6 7\n", limit / sizeof(FootprintText) + 1),
                        limit),
            1964);
  // Every polyline gets a corner, because a degenerate one would end the footprint before enough
  // of them were collected.
  EXPECT_EQ(fatalCodeOf(head + repeated("outline_polyline: 1 2 3\nnext_corner: 1 2 3\n",
                                         limit / sizeof(Polyline) + 1),
                        limit),
            2036);
  EXPECT_EQ(fatalCodeOf(head + "outline_polyline: 1 2 3\n" +
                            repeated("next_corner: 1 2 3\n", limit / sizeof(Corner) + 1) + "\n",
                        limit),
            2106);
  // The declared count just has to be larger than the number of pin lines. The stop comes from the
  // pins really read, as the next test shows for a count that is not backed by lines.
  EXPECT_EQ(fatalCodeOf(head + "n_pins: 4000000000\n" +
                            repeated("pin: 1 0 0 0 0\n", limit / sizeof(Pin) + 1),
                        limit),
            2197);
  // The counterpart to the cases above: a few entries stay within the same limit, and 0 stands for
  // no fatal stop.
  EXPECT_EQ(fatalCodeOf(head + repeated("adhesive: 1 2 3 4\n", 3), limit), 0);
}

// A count is no request for memory: the pins take room as they are read, so
// a small file declaring millions of pins reads with a little.
TEST(ReadLibrary, DeclaredPinCountAllocatesNothingUnread) {
  // The limit is 1048576 bytes, so room for 2400000 pins would exceed it even at one byte each.
  // Reserving by the declared count would stop the program at the first footprint.
  reader_test::FatalTrap trap(1 << 20);
  ReadResult r;
  std::string footprint = "name: \"F\"\n  n_pins: 2400000\n    pin: \"1\" 0 0 0 0\n\n";
  std::string file;
  for (int i = 0; i < 10; ++i) file += footprint;
  readText(r, file);
  ASSERT_EQ(r.count, 10u);
  for (const auto& f : r.library.footprints) {
    // pinCount() gives the number declared in the file, not the number of entries held. After a
    // failed read the two differ, as here with 2400000 and 2, so pinCount() is no bound for
    // indexing pins.
    EXPECT_EQ(f->pinCount(), 2400000u);
    EXPECT_EQ(f->pins.size(), 2u) << "the pin read and the one that failed";
  }
  EXPECT_NE(r.messages.find("\"F\" blank line while reading pins"), std::string::npos) << r.messages;
}
