/*
 * Runs the loader on one library and turns what it says into a LibraryReport. checkLibrary
 * collects messages and name-record lines through listener callbacks while the load runs, then
 * adds totals, footprint summaries and name findings once it has ended. A fatal error leaves the
 * load as an exception thrown by stopLoad, which finds the running check through g_activeCheck.
 * libraryFails and printCheckText work from the finished report alone.
 */
#include "check/check_report.h"

#include <algorithm>
#include <iterator>

#include "library/console.h"
#include "library/fatal.h"
#include "library/library_ops.h"
#include "library/loader.h"
#include "platform/platform.h"

namespace {

// Thrown by the fatal handler of a check to leave the load it stops.
struct LoadStopped {};

// The check whose load is running, for the fatal handler, which cannot carry
// a context of its own.
struct ActiveCheck {
  const LoadListener* listener;
  LibraryReport* report;
};
ActiveCheck* g_activeCheck = nullptr;

// Must not return: it records the error, with the default severity Error, then unwinds out of
// loadLibrary to the catch in checkLibrary.
[[noreturn]] void stopLoad(int code, const char* message) {
  CheckDiagnostic diagnostic;
  diagnostic.message = formatText("Error %d: %s", code, message);
  const LoadState* load = g_activeCheck ? g_activeCheck->listener->load : nullptr;
  if (load) {
    diagnostic.hasLine = true;
    diagnostic.line = load->reader.lineNumber;
    int32_t index = load->currentIndex;
    // The load can stop while the current index has no table entry; the diagnostic then keeps its
    // line but names no footprint.
    if (index >= 0 && static_cast<size_t>(index) < load->libInfoTable.size()) {
      diagnostic.footprintIndex = index;
      diagnostic.hasFootprint = true;
      diagnostic.footprintName = load->libInfoTable[static_cast<size_t>(index)].name;
    }
  }
  if (g_activeCheck) g_activeCheck->report->diagnostics.push_back(diagnostic);
  throw LoadStopped{};
}

CheckDiagnostic fromLoadMessage(const LoadMessage& message) {
  CheckDiagnostic diagnostic;
  diagnostic.severity = message.severity;
  diagnostic.hasLine = message.hasLine;
  diagnostic.line = message.line;
  if (message.footprint) {
    diagnostic.hasFootprint = true;
    diagnostic.footprintName = message.footprint->name;
  }
  // The index is taken only along with a line, so a message without one keeps -1 even if it names
  // a footprint.
  if (message.hasLine) diagnostic.footprintIndex = message.footprintIndex;
  diagnostic.message = message.text;
  return diagnostic;
}

CheckDiagnostic libraryDiagnostic(const char* message) {
  CheckDiagnostic diagnostic;
  diagnostic.message = message;
  return diagnostic;
}

// Duplicate and case-only names produce no loader message; they are reported
// with the listing's marker texts at the footprint's name record.
std::vector<CheckDiagnostic> nameFindings(const LibraryReport& report,
                                          const std::vector<uint32_t>& nameLines) {
  std::vector<CheckDiagnostic> findings;
  for (size_t i = 0; i < report.footprints.size(); ++i) {
    const FootprintSummary& footprint = report.footprints[i];
    if (!footprint.duplicate && !footprint.caseMatch) continue;
    CheckDiagnostic diagnostic;
    diagnostic.severity = footprint.duplicate ? Severity::Error : Severity::Warning;
    diagnostic.message = footprint.duplicate ? "Error: Duplicate name"
                                             : "Warning: Name match, dif by case only";
    // A missing or 0 slot means no line is known for this name; the finding then sorts to the end.
    diagnostic.hasLine = i < nameLines.size() && nameLines[i] != 0;
    diagnostic.line = diagnostic.hasLine ? nameLines[i] : 0;
    diagnostic.hasFootprint = true;
    diagnostic.footprintName = footprint.name;
    diagnostic.footprintIndex = static_cast<int32_t>(i);
    findings.push_back(diagnostic);
  }
  return findings;
}

// The name findings join the loader's messages at their lines; the loader's
// own order is kept, and a message without a line stays at the end.
std::vector<CheckDiagnostic> mergeByLine(const std::vector<CheckDiagnostic>& messages,
                                         const std::vector<CheckDiagnostic>& findings) {
  // Both inputs must already be ordered by this key, as std::merge requires.
  auto key = [](const CheckDiagnostic& d) { return d.hasLine ? d.line : UINT32_MAX; };
  std::vector<CheckDiagnostic> merged;
  merged.reserve(messages.size() + findings.size());
  std::merge(messages.begin(), messages.end(), findings.begin(), findings.end(),
             std::back_inserter(merged),
             [&key](const CheckDiagnostic& a, const CheckDiagnostic& b) { return key(a) < key(b); });
  return merged;
}

FootprintSummary summarize(const Footprint& footprint) {
  FootprintSummary summary;
  summary.name = footprint.name;
  summary.description = footprint.description;
  summary.units = footprint.units;
  summary.pins = footprint.pinCount();
  summary.polylines = static_cast<uint32_t>(footprint.polylines.size());
  summary.texts = static_cast<uint32_t>(footprint.texts.size());
  summary.errors = footprint.errorCount;
  summary.duplicate = (footprint.nameFlags & NAME_DUPLICATE) != 0;
  // Duplicate wins when both flags are set, so a footprint is not counted as a case match too.
  summary.caseMatch = !summary.duplicate && (footprint.nameFlags & NAME_CASE_MATCH) != 0;
  return summary;
}

const char* plural(uint32_t count, const char* one, const char* more) {
  return count == 1 ? one : more;
}

}  // namespace

LibraryReport checkLibrary(const std::string& name) {
  LibraryReport report;
  std::string path = name;
  addDefaultExtension(path, LIBRARY_EXTENSION);
  report.path = path;

  std::vector<uint32_t> nameLines;
  LoadListener listener;
  listener.onMessage = [&report](const LoadMessage& message) {
    report.diagnostics.push_back(fromLoadMessage(message));
  };
  listener.onName = [&nameLines](int32_t index, uint32_t line) {
    if (index < 0) return;
    size_t slot = static_cast<size_t>(index);
    // If index 2 arrives first, the vector grows to three slots, with 0 in the two not yet seen. A
    // later record for the same index overwrites the line.
    if (slot >= nameLines.size()) nameLines.resize(slot + 1, 0);
    nameLines[slot] = line;
  };

  Library library;
  // This object lives on the stack frame, so the outer pointer has to be put back before
  // returning, as does the previous handler.
  ActiveCheck active{&listener, &report};
  ActiveCheck* outer = g_activeCheck;
  g_activeCheck = &active;
  FatalHandler previous = setFatalHandler(stopLoad);
  int loaded = -1;
  bool stopped = false;
  try {
    loaded = loadLibrary(path, library, LoadStop::EndsLoad, &listener);
  } catch (const LoadStopped&) {
    stopped = true;
  }
  setFatalHandler(previous);
  g_activeCheck = outer;

  // Tested before loaded < 0, because a thrown stop leaves loaded at -1 and would otherwise be
  // reported as a missing or unreadable file. No summaries or name findings are added, so the
  // fatal diagnostic stays last.
  if (stopped || loaded == LOAD_STOPPED) {
    report.outcome = CheckOutcome::Stopped;
    clearLibrary(library);
    return report;
  }
  if (loaded < 0) {
    // Looked up only after the load has failed, to choose between the two outcomes.
    bool exists = platform::pathExists(path);
    report.outcome = exists ? CheckOutcome::Unreadable : CheckOutcome::NotFound;
    report.diagnostics.push_back(libraryDiagnostic(exists ? "cannot be read" : "not found"));
    return report;
  }
  report.outcome = CheckOutcome::Read;
  report.errors = library.errorCount;
  report.warnings = library.warningCount;
  report.duplicates = library.duplicateCount;
  for (const auto& footprint : library.footprints) {
    report.footprints.push_back(summarize(*footprint));
    if (report.footprints.back().caseMatch) report.caseMatches++;
  }
  // An empty library counts as read but still fails the check, since libraryDiagnostic leaves the
  // severity at Error.
  if (loaded == 0) report.diagnostics.push_back(libraryDiagnostic("no footprints found"));
  report.diagnostics = mergeByLine(report.diagnostics, nameFindings(report, nameLines));
  clearLibrary(library);
  return report;
}

// Judges by the diagnostics, not the totals, so an error that belongs to no footprint counts too;
// notes never fail a library.
bool libraryFails(const LibraryReport& report, bool warningsAsErrors) {
  for (const CheckDiagnostic& diagnostic : report.diagnostics) {
    if (diagnostic.severity == Severity::Error) return true;
    if (warningsAsErrors && diagnostic.severity == Severity::Warning) return true;
  }
  return false;
}

const char* severityName(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      return "note";
  }
  return "error";
}

void printCheckText(const LibraryReport& report) {
  const char* path = report.path.c_str();
  for (const CheckDiagnostic& diagnostic : report.diagnostics) {
    const char* severity = severityName(diagnostic.severity);
    if (diagnostic.hasLine) {
      out("%s:%u: %s: ", path, diagnostic.line, severity);
    } else {
      out("%s: %s: ", path, severity);
    }
    if (diagnostic.hasFootprint) out("\"%s\" ", diagnostic.footprintName.c_str());
    out("%s\n", diagnostic.message.c_str());
  }
  // The totals were not filled in for such a report, so this line takes the place of the summary.
  if (!report.readable()) {
    out("%s: not read\n", path);
    return;
  }
  uint32_t count = static_cast<uint32_t>(report.footprints.size());
  out("%s: %u footprint%s, %u error%s, %u warning%s, %u duplicate%s, %u case match%s\n", path,
      count, plural(count, "", "s"), report.errors, plural(report.errors, "", "s"),
      report.warnings, plural(report.warnings, "", "s"), report.duplicates,
      plural(report.duplicates, "", "s"), report.caseMatches,
      plural(report.caseMatches, "", "es"));
}
