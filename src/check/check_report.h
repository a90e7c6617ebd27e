// Checking one library without a session: the real loader with a listener,
// the results kept as data for the text and JSON reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/check_rules.h"
#include "library/diagnostics.h"

struct CheckDiagnostic {
  Severity severity = Severity::Error;
  bool hasLine = false;
  uint32_t line = 0;
  bool hasFootprint = false;   // the message names a footprint
  std::string footprintName;
  int32_t footprintIndex = -1;  // 0-based; -1 when the message belongs to none
  std::string message;
  RuleId rule = RuleId::RecordError;
};

struct FootprintSummary {
  std::string name;
  std::string description;
  uint32_t units = 0;  // UNITS_NM, UNITS_MIL or 0 when no units record was read
  uint32_t pins = 0;
  uint32_t polylines = 0;
  uint32_t texts = 0;
  uint32_t errors = 0;
  bool duplicate = false;
  bool caseMatch = false;  // differs from another name by case only
};

enum class CheckOutcome {
  Read,        // loaded to the end (possibly with no footprint)
  NotFound,    // nothing at the path
  Unreadable,  // it exists but cannot be opened or read as a file
  Stopped      // a record the loader cannot go on from ended the load
};

struct LibraryReport {
  std::string path;  // as loaded, default extension included
  CheckOutcome outcome = CheckOutcome::NotFound;
  // The library's totals as Test reports them: errors counts the footprints
  // with a data error, warnings includes the case-only name matches.
  uint32_t errors = 0;
  uint32_t warnings = 0;
  uint32_t duplicates = 0;
  uint32_t caseMatches = 0;
  std::vector<FootprintSummary> footprints;  // library order
  // Load order, then the name findings in footprint order.
  std::vector<CheckDiagnostic> diagnostics;

  bool readable() const { return outcome == CheckOutcome::Read; }
};

// Loads `name` (the default extension added) and reports what the loader
// found, and what the design rules the policy enables find. Nothing is
// printed and no work file is written. A fatal record error ends this load
// only and becomes its last diagnostic. With `input`, the library is read
// from that stream (the standard input) and `name` is only what messages
// call it. Diagnostics of rules the policy leaves out are dropped; the
// others take the policy's severity.
LibraryReport checkLibrary(const std::string& name, const RulePolicy& policy = RulePolicy(),
                           FILE* input = nullptr);

// Whether the library fails the check: an error diagnostic (data error,
// duplicate name, unreadable or empty library), or with warningsAsErrors any
// warning.
bool libraryFails(const LibraryReport& report, bool warningsAsErrors);

// "warning", "error", "note".
const char* severityName(Severity severity);

// The report as lines in the form compilers use:
//   path:line: error: "NAME" message
//   path:line: warning: message
//   path: error: message
// then one summary line.
// With `ruleIds`, each diagnostic line ends in " [CODE name]". Every text is
// written by lineSafe.
void printCheckText(const LibraryReport& report, bool ruleIds = false);

// A text for one line of the text report: every control character, DEL and
// every byte outside ASCII is written as git writes such bytes in a path
// (\t \n \r and the other C escapes by letter, else a backslash and three
// octal digits), so that no text can break the line or reach the terminal.
std::string lineSafe(const std::string& text);
