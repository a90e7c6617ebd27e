#include "check/check_report.h"

#include <gtest/gtest.h>

#include <string>

#include "library/fatal.h"
#include "testing/test_support.h"

namespace {

using test_support::captured;
using test_support::exists;
using test_support::ScratchDirectory;

const char* const GOOD = "name: \"A\"\n  units: MIL\n  sel_rect: -10 -10 10 10\n  n_pins: 0\n";

int g_outerFatalCalls = 0;
void outerFatal(int, const char*) { ++g_outerFatalCalls; }

}  // namespace

// A record the loader cannot go on from ends only the load it is in: it is
// that library's last diagnostic (with its line and footprint), the handler
// that was installed is back afterwards, and the next library loads as usual.
TEST(CheckLibrary, FatalRecordErrorEndsOnlyThatLoad) {
  ScratchDirectory dir("check-fatal");
  ASSERT_TRUE(dir.ready());
  struct Case {
    const char* text;
    size_t allocationLimit;
    uint32_t line;
    const char* footprint;  // null: the stop names no footprint
    const char* message;
  } cases[] = {
      {"name: \"OK\"\n  n_pins: 0\n\nname: \"BAD\"\n  sel_rect: 1 2\n\nname: \"THT\"\n"
       "  units: MIL\n  n_pins: 1\n    pin: \"1\" 30 0 0 0\n      top_pad: 1 60 0 0\n"
       "      bottom_pad: 1 60 0\n",
       size_t(1) << 30, 12, "THT", "Error 2503: bad fp bottom_pad record"},
      // Memory exhaustion before the first footprint has a name.
      {GOOD, 1, 1, nullptr, "Error 1662: allocating footprint storage"},
  };
  FatalHandler before = setFatalHandler(outerFatal);
  for (const Case& c : cases) {
    dir.write("stop.fpl", c.text);
    dir.write("good.fpl", GOOD);
    LibraryReport stopped;
    setAllocationLimit(c.allocationLimit);
    std::string console = captured([&] { stopped = checkLibrary("stop"); });
    setAllocationLimit(SIZE_MAX);
    EXPECT_EQ(console, "");
    EXPECT_EQ(stopped.outcome, CheckOutcome::Stopped);
    EXPECT_FALSE(stopped.readable());
    EXPECT_TRUE(stopped.footprints.empty());
    ASSERT_FALSE(stopped.diagnostics.empty());
    const CheckDiagnostic& last = stopped.diagnostics.back();
    EXPECT_EQ(last.severity, Severity::Error);
    EXPECT_TRUE(last.hasLine);
    EXPECT_EQ(last.line, c.line);
    EXPECT_EQ(last.message, c.message);
    EXPECT_EQ(last.hasFootprint, c.footprint != nullptr);
    if (c.footprint) {
      EXPECT_EQ(last.footprintName, c.footprint);
    }
    EXPECT_TRUE(libraryFails(stopped, false));

    LibraryReport good = checkLibrary("good");
    EXPECT_EQ(good.outcome, CheckOutcome::Read);
    EXPECT_EQ(good.footprints.size(), 1u);
    EXPECT_TRUE(good.diagnostics.empty());
    EXPECT_FALSE(libraryFails(good, true));
  }
  EXPECT_EQ(setFatalHandler(before), outerFatal);
  EXPECT_EQ(g_outerFatalCalls, 0);
}

// With a listener the loader writes no error list and prints nothing, even
// for the messages that otherwise go straight to the console.
TEST(CheckLibrary, MessagesReachTheReportOnly) {
  ScratchDirectory dir("check-quiet");
  ASSERT_TRUE(dir.ready());
  dir.write("lib.fpl",
            "name: \"A\"\n  sel_rect: 1 2\n\nname: \"B\"\n  name: \"B2\"\n  units: MIL\n"
            "  sel_rect: -10 -10 10 10\n  centroid: 0 20 0\n");
  LibraryReport report;
  std::string console = captured([&] { report = checkLibrary("lib"); });
  EXPECT_EQ(console, "");
  EXPECT_FALSE(exists("KestrinErrList.txt"));
  ASSERT_EQ(report.diagnostics.size(), 3u);
  EXPECT_EQ(report.diagnostics[0].message, "sel_rect record missing 2 parameters");
  EXPECT_EQ(report.diagnostics[0].line, 2u);
  EXPECT_EQ(report.diagnostics[0].footprintIndex, 0);
  // A second name record in one footprint loses a footprint: an error of
  // its own rule, counted in the totals.
  EXPECT_EQ(report.diagnostics[1].severity, Severity::Error);
  EXPECT_EQ(report.diagnostics[1].rule, RuleId::SyncError);
  EXPECT_EQ(report.errors, 2u);
  EXPECT_TRUE(libraryFails(report, false));
  EXPECT_EQ(report.diagnostics[1].message, "LibInfo sync error");
  EXPECT_EQ(report.diagnostics[1].line, 5u);
  EXPECT_EQ(report.diagnostics[2].severity, Severity::Warning);
  EXPECT_EQ(report.diagnostics[2].line, 8u);
  EXPECT_EQ(report.diagnostics[2].footprintName, "B2");
}

// A library over the footprint limit: the loader's limit warning has no line;
// it fails the check only with warnings counted as errors. A library of
// exactly the limit lost nothing and gets no warning.
TEST(CheckLibrary, FootprintLimitWarnsOnlyWhenFootprintsAreLeftOut) {
  ScratchDirectory dir("check-limit");
  ASSERT_TRUE(dir.ready());
  for (uint32_t total : {MAX_FOOTPRINTS, MAX_FOOTPRINTS + 1}) {
    std::string text;
    for (uint32_t i = 0; i < total; ++i) {
      text += "name: \"F" + std::to_string(i) + "\"\n  units: MIL\n  sel_rect: -1 -1 1 1\n\n";
    }
    dir.write("big.fpl", text);
    LibraryReport report;
    std::string console = captured([&] { report = checkLibrary("big"); });
    EXPECT_EQ(console, "");
    EXPECT_EQ(report.footprints.size(), MAX_FOOTPRINTS);
    if (total == MAX_FOOTPRINTS) {
      EXPECT_TRUE(report.diagnostics.empty());
      EXPECT_FALSE(libraryFails(report, true));
      continue;
    }
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].severity, Severity::Warning);
    EXPECT_FALSE(report.diagnostics[0].hasLine);
    EXPECT_EQ(report.diagnostics[0].message,
              "Warning: Footprint limit reached! Only the first 8192 loaded.");
    EXPECT_FALSE(libraryFails(report, false));
    EXPECT_TRUE(libraryFails(report, true));
  }
}

// Name findings stand at the line of the name record that gave the name (the
// later one when a footprint has two), among the loader's messages.
TEST(CheckLibrary, NameFindingsAtTheirNameRecords) {
  ScratchDirectory dir("check-names");
  ASSERT_TRUE(dir.ready());
  dir.write("lib.fpl",
            "name: \"X\"\n  units: MIL\n  sel_rect: -10 -10 10 10\n  centroid: 0 20 0\n\n"
            "name: \"Y\"\n  name: \"x\"\n  units: MIL\n\n"
            "name: \"X\"\n  units: MIL\n");
  LibraryReport report = checkLibrary("lib");
  std::vector<std::pair<uint32_t, std::string>> seen;
  for (const CheckDiagnostic& d : report.diagnostics) seen.emplace_back(d.line, d.message);
  std::vector<std::pair<uint32_t, std::string>> expected = {
      {1, "Error: Duplicate name"},
      {4, "Warning: Centroid is outside of select rectangle"},
      {7, "LibInfo sync error"},
      {7, "Warning: Name match, dif by case only"},
      {10, "Error: Duplicate name"},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(report.duplicates, 2u);
  EXPECT_EQ(report.caseMatches, 1u);
  EXPECT_EQ(report.warnings, 2u);
  EXPECT_TRUE(report.footprints[1].caseMatch);
  EXPECT_FALSE(report.footprints[0].caseMatch);  // an exact duplicate is not a case match
}
