/*
 * Builds one JSON tree from the bottom up: footprint and diagnostic objects go into a library
 * object, and the library objects go into the document, which is turned into text once at the end.
 * The values come from the reports as they stand, except for the verdict, which is asked of
 * libraryFails, and the status, which the caller supplies.
 */
#include "check/check_json.h"

#include <nlohmann/json.hpp>

#include "library/footprint.h"
#include "library/text_encoding.h"

// Keys in the order the schema documents them.
using json = nlohmann::ordered_json;

namespace {

constexpr int REPORT_VERSION = 2;

// Every text of the report reads by the library's one rule: UTF-8 when it is
// UTF-8, else Windows-1252.
json text(const std::string& bytes) { return textToUtf8(bytes); }

// Units other than these two are written as JSON null.
json unitsName(uint32_t units) {
  if (units == UNITS_NM) return "NM";
  if (units == UNITS_MIL) return "MIL";
  return nullptr;
}

const char* outcomeName(CheckOutcome outcome) {
  // Without a default case a compiler can warn when an outcome is added but not handled; the
  // return below covers values outside the enumeration.
  switch (outcome) {
    case CheckOutcome::Read:
      return "read";
    case CheckOutcome::NotFound:
      return "not found";
    case CheckOutcome::Unreadable:
      return "unreadable";
    case CheckOutcome::Stopped:
      return "stopped";
  }
  return "unreadable";
}

json footprintJson(const FootprintSummary& footprint, size_t index) {
  // Positions count from 1 in the document, the same way as footprint_index in diagnosticJson, so
  // the two can be matched directly.
  return json{{"index", index + 1},
              {"name", text(footprint.name)},
              {"description", text(footprint.description)},
              {"units", unitsName(footprint.units)},
              {"pins", footprint.pins},
              {"polylines", footprint.polylines},
              {"texts", footprint.texts},
              {"errors", footprint.errors},
              {"duplicate", footprint.duplicate},
              {"case_match", footprint.caseMatch}};
}

json diagnosticJson(const CheckDiagnostic& diagnostic) {
  // The optional keys are entered as null first, so they are present in every diagnostic and hold
  // their place; the assignments below replace the value without moving the key.
  json entry{{"severity", severityName(diagnostic.severity)},
             {"line", nullptr},
             {"footprint", nullptr},
             {"footprint_index", nullptr},
             {"message", text(diagnostic.message)},
             {"rule", ruleInfo(diagnostic.rule).code},
             {"rule_name", ruleInfo(diagnostic.rule).name}};
  if (diagnostic.hasLine) entry["line"] = diagnostic.line;
  if (diagnostic.hasFootprint) entry["footprint"] = text(diagnostic.footprintName);
  // A negative index means that the footprint's position is not known. Index 0 is written as 1.
  if (diagnostic.footprintIndex >= 0) entry["footprint_index"] = diagnostic.footprintIndex + 1;
  return entry;
}

json libraryJson(const LibraryReport& report, bool warningsAsErrors) {
  json footprints = json::array();
  for (size_t i = 0; i < report.footprints.size(); ++i) {
    footprints.push_back(footprintJson(report.footprints[i], i));
  }
  json diagnostics = json::array();
  for (const CheckDiagnostic& diagnostic : report.diagnostics) {
    diagnostics.push_back(diagnosticJson(diagnostic));
  }
  // The verdict depends on the diagnostics and on warningsAsErrors, not on the totals, so one
  // report can pass or fail according to that setting.
  return json{{"path", text(report.path)},
              {"readable", report.readable()},
              {"outcome", outcomeName(report.outcome)},
              {"passed", !libraryFails(report, warningsAsErrors)},
              {"totals",
               {{"footprints", report.footprints.size()},
                {"errors", report.errors},
                {"warnings", report.warnings},
                {"duplicates", report.duplicates},
                {"case_matches", report.caseMatches}}},
              {"footprints", footprints},
              {"diagnostics", diagnostics}};
}

}  // namespace

std::string checkReportJson(const std::vector<LibraryReport>& reports, bool warningsAsErrors,
                            int status) {
  json libraries = json::array();
  for (const LibraryReport& report : reports) {
    libraries.push_back(libraryJson(report, warningsAsErrors));
  }
  json document{{"version", REPORT_VERSION},
                {"warnings_as_errors", warningsAsErrors},
                {"status", status},
                {"libraries", libraries}};
  // Invalid UTF-8 is replaced, not thrown on, so a report is still produced.
  return document.dump(2, ' ', true, json::error_handler_t::replace) + "\n";
}
