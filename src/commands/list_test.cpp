/*
 * Compares the exact console text of the summary, the totals and the detail view, blanks and line
 * breaks included. The libraries are built in memory, with name flags, error counts and totals set
 * by hand, because the printing code reads these fields and derives none of them. A test must
 * therefore set a total itself to see its line; marking a footprint is not enough.
 */
#include "commands/list.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "library/console.h"
#include "library/diagnostics.h"
#include "testing/test_support.h"

namespace {

using test_support::addFootprint;
using test_support::captured;
using test_support::ScratchDirectory;

}  // namespace

// The third row is no real path, but the rule looks for a blank and nothing else. The empty path
// has none and gets no quotes.
TEST(QuotedPath, QuotesOnlyPathsWithABlank) {
  EXPECT_EQ(quotedPath("parts.fpl"), "parts.fpl");
  EXPECT_EQ(quotedPath("my libs/parts.fpl"), "\"my libs/parts.fpl\"");
  EXPECT_EQ(quotedPath("- Extracted Cache -"), "\"- Extracted Cache -\"");
  EXPECT_EQ(quotedPath(""), "");
}

// One line break ends the header and one follows the footprint lines, so an empty list leaves two
// in a row. The totals are zero and add nothing.
TEST(ListSummary, EmptyLibraryPrintsHeaderAndOneLineBreak) {
  Library library;
  library.path = "empty.fpl";
  EXPECT_EQ(captured([&] { listSummary(library); }), "\n\nFile: empty.fpl, 0 entries\n\n");
}

TEST(ListSummary, HeaderCountsReadOnlyMarkerAndQuoting) {
  struct Case {
    const char* path;
    uint32_t attributes;
    int footprints;
    const char* header;
  } cases[] = {
      {"one.fpl", 0, 1, "\n\nFile: one.fpl, 1 entry\n"},
      {"two.fpl", 0, 2, "\n\nFile: two.fpl, 2 entries\n"},
      {"ro.fpl", ATTRIBUTE_READ_ONLY, 0, "\n\nFile: ro.fpl (R-O), 0 entries\n"},
      // Other attribute bits do not make the library read-only.
      {"dir.fpl", 0x20, 0, "\n\nFile: dir.fpl, 0 entries\n"},
      {"my lib.fpl", ATTRIBUTE_READ_ONLY, 1, "\n\nFile: \"my lib.fpl\" (R-O), 1 entry\n"},
  };
  for (const Case& c : cases) {
    Library library;
    library.path = c.path;
    library.attributes = c.attributes;
    // The equal names cause no marker or total here, since no flag or counter is set.
    for (int i = 0; i < c.footprints; ++i) addFootprint(library, "F");
    std::string text = captured([&] { listSummary(library); });
    // Footprint lines may follow the header, so just the first part of the output, as long as the
    // expected header, is compared.
    EXPECT_EQ(text.substr(0, std::string(c.header).size()), c.header) << c.path;
  }
}

TEST(ListSummary, MarkersAndTotals) {
  Library library;
  library.path = "mixed.fpl";
  // With both flags set the duplicate marker alone is expected; the case warning shows where its
  // flag stands alone.
  addFootprint(library, "R1").nameFlags = NAME_DUPLICATE | NAME_CASE_MATCH;
  addFootprint(library, "R1").nameFlags = NAME_DUPLICATE | NAME_CASE_MATCH;
  addFootprint(library, "r1").nameFlags = NAME_CASE_MATCH;
  addFootprint(library, "BAD").errorCount = 1;
  // A name marker and a data error marker are independent, so this footprint shows both on one
  // line.
  Footprint& both = addFootprint(library, "r1x");
  both.nameFlags = NAME_CASE_MATCH;
  both.errorCount = 1;
  addFootprint(library, "PLAIN");
  library.duplicateCount = 2;
  library.warningCount = 1;
  library.errorCount = 2;

  // Name and markers are separated by fixed blanks, so the unmarked "PLAIN" line ends in three
  // blanks: one before the first marker and two before the second.
  EXPECT_EQ(captured([&] { listSummary(library); }),
            "\n\nFile: mixed.fpl, 6 entries\n"
            "\n    1 \"R1\" ** Error: Duplicate name **  "
            "\n    2 \"R1\" ** Error: Duplicate name **  "
            "\n    3 \"r1\" ** Warning: Name match, dif by case only **  "
            "\n    4 \"BAD\"   ** Footprint data error(s) **"
            "\n    5 \"r1x\" ** Warning: Name match, dif by case only **  "
            "** Footprint data error(s) **"
            "\n    6 \"PLAIN\"   "
            "\n"
            "\n  ** 2 duplicate names found **"
            "\n  ** 1 warning found **"
            "\n  ** 2 Footprints have data error(s) **");
}

// A zero total gives no line at all, and the wording changes between 1 and 2. The last row fixes
// the order, duplicates, warnings, then data errors, each on its own line with no blank line
// between.
TEST(ListTotals, PluralsAndOmittedLines) {
  struct Case {
    uint32_t duplicates, warnings, errors;
    const char* text;
  } cases[] = {
      {0, 0, 0, ""},
      {1, 0, 0, "\n  ** 1 duplicate name found **"},
      {3, 0, 0, "\n  ** 3 duplicate names found **"},
      {0, 2, 0, "\n  ** 2 warnings found **"},
      {0, 0, 1, "\n  ** 1 Footprint has data error(s) **"},
      {0, 0, 3, "\n  ** 3 Footprints have data error(s) **"},
      {1, 1, 1,
       "\n  ** 1 duplicate name found **\n  ** 1 warning found **"
       "\n  ** 1 Footprint has data error(s) **"},
  };
  for (const Case& c : cases) {
    Library library;
    library.duplicateCount = c.duplicates;
    library.warningCount = c.warnings;
    library.errorCount = c.errors;
    EXPECT_EQ(captured([&] { listTotals(library); }), c.text)
        << c.duplicates << " " << c.warnings << " " << c.errors;
  }
}

TEST(ListSummary, NumbersWiderThanThreeDigitsAreNotCut) {
  Library library;
  library.path = "big.fpl";
  for (int i = 0; i < 1000; ++i) addFootprint(library, "F");
  std::string text = captured([&] { listSummary(library); });
  // The search text spans the step from three digits to four. Its final line break shows that 1000
  // is the last numbered line.
  EXPECT_NE(text.find("\n  999 \"F\"   \n  1000 \"F\"   \n"), std::string::npos);
}

TEST(ListDetails, CourtyardAndCentroidInTheFootprintsUnit) {
  struct Case {
    uint32_t units;
    const char* courtyard;
    const char* centroid;
  } cases[] = {
      {UNITS_NM, "2.54 x 1.27 mm", "1.27, -0.25 mm"},
      {UNITS_MIL, "100.0 x 50.0 mil", "50.0, -10.0 mil"},
      // No units record read: shown in mils.
      {0, "100.0 x 50.0 mil", "50.0, -10.0 mil"},
  };
  for (const Case& c : cases) {
    Library library;
    library.path = "units.fpl";
    Footprint& footprint = addFootprint(library, "CHIP");
    footprint.units = c.units;
    footprint.selRect[0] = 0;
    footprint.selRect[1] = 0;
    footprint.selRect[2] = 0.1;
    footprint.selRect[3] = 0.05;
    // The centroid flag alone is set, so neither an angle nor a glue spot count is expected.
    footprint.flags = FP_CENTROID;
    footprint.centroidX = 0.05;
    footprint.centroidY = -0.01;
    // The five blanks after the name are the separators around two empty markers.
    std::string expected = std::string("\nFile: units.fpl, 1 entry\n\n\n  Name:   CHIP     ") +
                           "\n    Courtyard: " + c.courtyard + "\n    Centroid:  " + c.centroid +
                           "  Type: Default\n    Pins: 0  Polygons: 0  Text Blocks: 0\n";
    EXPECT_EQ(captured([&] { listDetails(library, "CHIP"); }), expected) << c.units;
  }
}

// Types above 1 are printed by number. 4000000000 doesn't fit a signed 32-bit integer, so it would
// come out negative if the type were printed as one.
TEST(ListDetails, CentroidTypesAngleTextsAndCounts) {
  struct Case {
    uint32_t type;
    bool withAngle;
    const char* shown;
  } cases[] = {
      {0, false, "Type: Default"},
      {1, true, "Type: User PLaced  Angle: 90"},
      {2, false, "Type: Unknown (2)"},
      {4000000000u, true, "Type: Unknown (4000000000)  Angle: 90"},
  };
  for (const Case& c : cases) {
    Library library;
    library.path = "c.fpl";
    Footprint& footprint = addFootprint(library, "SO8");
    footprint.units = UNITS_MIL;
    // The glue flag is what makes the glue count appear in the expected text.
    footprint.flags = FP_CENTROID | FP_GLUE | (c.withAngle ? FP_CENTROID_ANGLE : 0);
    footprint.centroidType = c.type;
    // Set in each row, but expected in the output just where the angle flag is set as well.
    footprint.centroidAngle = 90;
    footprint.author = "A. Maker";
    footprint.description = "8-pin small outline";
    // Default elements are enough here, because the detail view prints how many there are and not
    // what they contain.
    footprint.pins.resize(8);
    footprint.polylines.resize(2);
    footprint.texts.resize(1);
    footprint.glueSpots.resize(3);
    std::string expected = std::string("\nFile: c.fpl, 1 entry\n\n\n  Name:   SO8     ") +
                           "\n    Author:    A. Maker\n    Desc:      8-pin small outline" +
                           "\n    Courtyard: 0.0 x 0.0 mil\n    Centroid:  0.0, 0.0 mil  " +
                           c.shown +
                           "\n    Pins: 8  Polygons: 2  Text Blocks: 1  Glue Spots: 3\n";
    // "?" stands for one character, so this pattern matches SO8.
    EXPECT_EQ(captured([&] { listDetails(library, "SO?"); }), expected) << c.type;
  }
}

// The pattern picks two of the three footprints, while the header still counts 3 entries and the
// totals still describe the whole library. A source line is printed for the first match alone,
// because the other one has no source text. No unit is set, so sizes appear in mils.
TEST(ListDetails, OnlyMatchingFootprintsWithTheirMarkers) {
  Library library;
  library.path = "lib.fpl";
  Footprint& first = addFootprint(library, "SOIC8");
  first.nameFlags = NAME_DUPLICATE | NAME_CASE_MATCH;
  first.errorCount = 1;
  first.source = "datasheet";
  addFootprint(library, "DIP14");
  addFootprint(library, "SOIC8").nameFlags = NAME_DUPLICATE | NAME_CASE_MATCH;
  library.duplicateCount = 2;
  library.errorCount = 1;
  ScratchDirectory directory("list");  // no error list file: totals without the list

  EXPECT_EQ(captured([&] { listDetails(library, "SO*"); }),
            "\nFile: lib.fpl, 3 entries\n"
            "\n\n  Name:   SOIC8   ** Error: Duplicate name **  ** Footprint data error(s) **"
            "\n    Source:    datasheet"
            "\n    Courtyard: 0.0 x 0.0 mil"
            "\n    Pins: 0  Polygons: 0  Text Blocks: 0"
            "\n\n  Name:   SOIC8   ** Error: Duplicate name **  "
            "\n    Courtyard: 0.0 x 0.0 mil"
            "\n    Pins: 0  Polygons: 0  Text Blocks: 0"
            "\n"
            "\n  ** 2 duplicate names found **"
            "\n  ** 1 Footprint has data error(s) **");
}

// The pattern matches nothing, so no detail block is printed, yet the warning total and the error
// list still appear. The not-found line closes the output.
TEST(ListDetails, NotFoundLineComesAfterTotalsAndErrorList) {
  Library library;
  // The list is given as ready text in the library, and the expected output repeats it unchanged
  // under its heading.
  library.errorList = "\n   ** (w.fpl - line 3) \"X\" Warning: text size is over 10 in. **";
  library.errorListMade = true;
  library.path = "w.fpl";
  addFootprint(library, "X");
  library.warningCount = 1;
  EXPECT_EQ(captured([&] { listDetails(library, "Y*"); }),
            "\nFile: w.fpl, 1 entry\n\n"
            "\n  ** 1 warning found **"
            "\n\n  Warnings and Errors:\n"
            "\n   ** (w.fpl - line 3) \"X\" Warning: text size is over 10 in. **"
            "\n  \"Y*\" not found...");

  // A clean library prints no error list, even when it holds one.
  library.warningCount = 0;
  // errorList still holds the text from above; with all three totals at zero it isn't printed. The
  // pattern now matches, so the not-found line is gone too.
  EXPECT_EQ(captured([&] { listDetails(library, "X"); }),
            "\nFile: w.fpl, 1 entry\n\n\n  Name:   X     \n    Courtyard: 0.0 x 0.0 mil"
            "\n    Pins: 0  Polygons: 0  Text Blocks: 0\n");
}

// Even "*" is reported as not found, because there is no footprint to try it on. The three line
// breaks are the end of the header, the one before the totals and the one that starts the
// not-found line.
TEST(ListDetails, EmptyLibraryShowsHeaderAndNotFound) {
  Library library;
  library.path = "e.fpl";
  EXPECT_EQ(captured([&] { listDetails(library, "*"); }),
            "\nFile: e.fpl, 0 entries\n\n\n  \"*\" not found...");
}
