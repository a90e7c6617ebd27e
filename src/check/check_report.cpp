/*
 * Checks one library by loading it with a listener that gathers the loader's messages and name
 * lines, then adds findings about names and design rules, merges them by line and applies the rule
 * policy. Other functions here judge the finished report or print it. During a load a fatal error
 * arrives at stopLoad, which finds the running check through g_activeCheck, records a diagnostic
 * and throws back to checkLibrary. That pointer and the fatal handler are set just before the load
 * and restored just after it. Since the pointer is a plain global, checks may nest but must not
 * run in several threads at once.
 */
#include "check/check_report.h"

#include <algorithm>
#include <iterator>

#include "check/footprint_rules.h"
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
  // Both pointers refer to locals of checkLibrary and are valid only while its load runs.
  const LoadListener* listener;
  LibraryReport* report;
};
ActiveCheck* g_activeCheck = nullptr;

// Must not return to the loader, so it leaves by an exception. Code 12 with text "x" is recorded
// as "Error 12: x"; checkLibrary later recognises that prefix and sets the rule.
[[noreturn]] void stopLoad(int code, const char* message) {
  CheckDiagnostic diagnostic;
  diagnostic.message = formatText("Error %d: %s", code, message);
  const LoadState* load = g_activeCheck ? g_activeCheck->listener->load : nullptr;
  // Without a load state the diagnostic carries the message alone, with no line or footprint.
  if (load) {
    diagnostic.hasLine = true;
    diagnostic.line = load->reader.lineNumber;
    int32_t index = load->currentIndex;
    // The table is read only for an index it holds; otherwise the diagnostic names no footprint.
    if (index >= 0 && static_cast<size_t>(index) < load->libInfoTable.size()) {
      diagnostic.footprintIndex = index;
      diagnostic.hasFootprint = true;
      diagnostic.footprintName = load->libInfoTable[static_cast<size_t>(index)].name;
    }
  }
  // Stored before the throw, because the local diagnostic is lost when the stack unwinds.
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
  // The index is taken only together with a line; otherwise the field keeps its default.
  if (message.hasLine) diagnostic.footprintIndex = message.footprintIndex;
  diagnostic.message = message.text;
  // The rule is worked out from the severity and the wording, so a change to a loader message's
  // text can affect the rule it is reported under.
  diagnostic.rule = ruleOfLoadMessage(message.severity, message.text);
  return diagnostic;
}

// For findings about the library as a whole, which have no line or footprint. The severity is not
// set here, because checkLibrary runs applyPolicy on its diagnostics before it returns them.
CheckDiagnostic libraryDiagnostic(const char* message, RuleId rule) {
  CheckDiagnostic diagnostic;
  diagnostic.message = message;
  diagnostic.rule = rule;
  return diagnostic;
}

// Drops the diagnostics of rules the policy leaves out and gives the others
// the policy's severity.
void applyPolicy(std::vector<CheckDiagnostic>& diagnostics, const RulePolicy& policy) {
  std::vector<CheckDiagnostic> kept;
  kept.reserve(diagnostics.size());
  for (CheckDiagnostic& diagnostic : diagnostics) {
    const int rule = static_cast<int>(diagnostic.rule);
    if (!policy.enabled[rule]) continue;
    // Replaces whatever severity was set before, so earlier values are provisional. The policy's
    // arrays are indexed by the RuleId value.
    diagnostic.severity = policy.severity[rule];
    kept.push_back(std::move(diagnostic));
  }
  diagnostics.swap(kept);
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
    // Duplicate takes precedence over a case-only match, here and in the message and rule below.
    diagnostic.severity = footprint.duplicate ? Severity::Error : Severity::Warning;
    diagnostic.message = footprint.duplicate ? "Error: Duplicate name"
                                             : "Warning: Name match, dif by case only";
    // A zero, or a table too short for the index, means that no name line was recorded for this
    // footprint.
    diagnostic.hasLine = i < nameLines.size() && nameLines[i] != 0;
    diagnostic.line = diagnostic.hasLine ? nameLines[i] : 0;
    diagnostic.hasFootprint = true;
    diagnostic.footprintName = footprint.name;
    diagnostic.footprintIndex = static_cast<int32_t>(i);
    diagnostic.rule = footprint.duplicate ? RuleId::DuplicateName : RuleId::CaseMatch;
    findings.push_back(diagnostic);
  }
  return findings;
}

// The design rules' findings of every footprint read without a data error,
// at its name record, in footprint order after its name findings.
std::vector<CheckDiagnostic> withDesignFindings(std::vector<CheckDiagnostic> nameFindings,
                                                const Library& library,
                                                const std::vector<uint32_t>& nameLines,
                                                const RulePolicy& policy) {
  // With no design rule selected, the name findings go back unchanged and the footprints are not
  // visited.
  if (!policy.anyFootprintRule()) return nameFindings;
  std::vector<CheckDiagnostic> all;
  all.reserve(nameFindings.size());
  size_t next = 0;
  for (size_t i = 0; i < library.footprints.size(); ++i) {
    // Name findings come in rising footprint order, so one forward cursor is enough. With name
    // findings for footprints 0 and 2 and a design finding for 1, the result runs 0, 1, 2.
    while (next < nameFindings.size() &&
           nameFindings[next].footprintIndex <= static_cast<int32_t>(i)) {
      all.push_back(std::move(nameFindings[next++]));
    }
    const Footprint& footprint = *library.footprints[i];
    if (footprint.hasDataErrors()) continue;
    for (FootprintFinding& finding : checkFootprintRules(footprint, policy)) {
      CheckDiagnostic diagnostic;
      diagnostic.rule = finding.rule;
      diagnostic.severity = ruleInfo(finding.rule).severity;
      diagnostic.hasLine = i < nameLines.size() && nameLines[i] != 0;
      diagnostic.line = diagnostic.hasLine ? nameLines[i] : 0;
      diagnostic.hasFootprint = true;
      diagnostic.footprintName = footprint.name;
      diagnostic.footprintIndex = static_cast<int32_t>(i);
      diagnostic.message = std::move(finding.message);
      all.push_back(std::move(diagnostic));
    }
  }
  while (next < nameFindings.size()) all.push_back(std::move(nameFindings[next++]));
  return all;
}

// The name findings join the loader's messages at their lines; the loader's
// own order is kept, and a message without a line stays at the end.
std::vector<CheckDiagnostic> mergeByLine(const std::vector<CheckDiagnostic>& messages,
                                         const std::vector<CheckDiagnostic>& findings) {
  // The largest value stands for a missing line and so sorts last.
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
  // A footprint with both flags is summarised as a duplicate only, so it is not counted a second
  // time among the case matches.
  summary.caseMatch = !summary.duplicate && (footprint.nameFlags & NAME_CASE_MATCH) != 0;
  return summary;
}

}  // namespace

// Gives printable ASCII on a single line by working byte by byte: a UTF-8 é comes out as \303\251.
// Backslashes already in the text pass unchanged, so the result cannot be turned back with
// certainty.
std::string lineSafe(const std::string& text) {
  std::string safe;
  safe.reserve(text.size());
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f) {
      safe += static_cast<char>(c);
      continue;
    }
    const char* named = nullptr;
    switch (c) {
      case '\a': named = "\\a"; break;
      case '\b': named = "\\b"; break;
      case '\t': named = "\\t"; break;
      case '\n': named = "\\n"; break;
      case '\v': named = "\\v"; break;
      case '\f': named = "\\f"; break;
      case '\r': named = "\\r"; break;
      default: break;
    }
    if (named) {
      safe += named;
    } else {
      char octal[8];
      // Always three digits, so a digit that follows in the text cannot be read as part of the
      // escape.
      snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(c));
      safe += octal;
    }
  }
  return safe;
}

namespace {

// Zero takes the plural form, as in "0 errors".
const char* plural(uint32_t count, const char* one, const char* more) {
  return count == 1 ? one : more;
}

}  // namespace

LibraryReport checkLibrary(const std::string& name, const RulePolicy& policy, FILE* input) {
  LibraryReport report;
  std::string path = name;
  // With an open stream the name is only a label for the report, so it is kept as given.
  if (!input) addDefaultExtension(path, LIBRARY_EXTENSION);
  report.path = path;

  std::vector<uint32_t> nameLines;
  LoadListener listener;
  listener.onMessage = [&report](const LoadMessage& message) {
    report.diagnostics.push_back(fromLoadMessage(message));
  };
  listener.onName = [&nameLines](int32_t index, uint32_t line) {
    if (index < 0) return;
    size_t slot = static_cast<size_t>(index);
    // Indexes may skip ahead; the gap is filled with zeros, which nameFindings and
    // withDesignFindings read as no line. A second call for the same index replaces the line.
    if (slot >= nameLines.size()) nameLines.resize(slot + 1, 0);
    nameLines[slot] = line;
  };

  Library library;
  ActiveCheck active{&listener, &report};
  // The outer check's pointer is kept so that a nested check can hand it back.
  ActiveCheck* outer = g_activeCheck;
  g_activeCheck = &active;
  FatalHandler previous = setFatalHandler(stopLoad);
  // Stays at -1 when stopLoad throws, since the assignment is then skipped; the separate flag
  // tells that case from a failed open.
  int loaded = -1;
  bool stopped = false;
  try {
    loaded = input ? loadLibraryStream(input, path, library, &listener)
                   : loadLibrary(path, library, LoadStop::EndsLoad, &listener);
  } catch (const LoadStopped&) {
    stopped = true;
  }
  // Reached after a normal return and after a stop alike. The pointer must not outlast this call,
  // because it refers to a local.
  setFatalHandler(previous);
  g_activeCheck = outer;

  // A stop shows either as the exception from stopLoad or as the loader's own return value.
  if (stopped || loaded == LOAD_STOPPED) {
    report.outcome = CheckOutcome::Stopped;
    for (CheckDiagnostic& diagnostic : report.diagnostics) {
      // The space matters: "Error 12: ..." is relabelled, while "Error: ..." keeps its rule. This
      // has to come before applyPolicy, which goes by the rule.
      if (diagnostic.severity == Severity::Error &&
          diagnostic.message.compare(0, 6, "Error ") == 0) {
        diagnostic.rule = RuleId::LoadStopped;
      }
    }
    applyPolicy(report.diagnostics, policy);
    clearLibrary(library);
    return report;
  }
  if (loaded < 0) {
    // A stream counts as existing, so a failure there is reported as unreadable and never as not
    // found.
    bool exists = input || platform::pathExists(path);
    report.outcome = exists ? CheckOutcome::Unreadable : CheckOutcome::NotFound;
    report.diagnostics.push_back(exists
                                     ? libraryDiagnostic("cannot be read", RuleId::LibraryUnreadable)
                                     : libraryDiagnostic("not found", RuleId::LibraryNotFound));
    applyPolicy(report.diagnostics, policy);
    return report;
  }
  report.outcome = CheckOutcome::Read;
  // A name record inside a footprint loses the footprint it starts: an
  // error of the library, counted with the data errors.
  uint32_t syncErrors = 0;
  // Counted before applyPolicy, so the total includes sync errors even when the policy leaves that
  // rule out of the diagnostics.
  for (const CheckDiagnostic& diagnostic : report.diagnostics) {
    if (diagnostic.rule == RuleId::SyncError) ++syncErrors;
  }
  report.errors = library.errorCount + syncErrors;
  report.warnings = library.warningCount;
  report.duplicates = library.duplicateCount;
  for (const auto& footprint : library.footprints) {
    report.footprints.push_back(summarize(*footprint));
    if (report.footprints.back().caseMatch) report.caseMatches++;
  }
  // An empty library still has the outcome Read; only this diagnostic marks it.
  if (loaded == 0) {
    report.diagnostics.push_back(libraryDiagnostic("no footprints found", RuleId::LibraryEmpty));
  }
  // Needs the summaries filled in above, for the name flags, and the library still loaded, for the
  // design rules.
  report.diagnostics = mergeByLine(
      report.diagnostics,
      withDesignFindings(nameFindings(report, nameLines), library, nameLines, policy));
  applyPolicy(report.diagnostics, policy);
  // The findings of the footprint design rules (selected only on request)
  // count in the totals as what their severity makes them.
  for (const CheckDiagnostic& diagnostic : report.diagnostics) {
    // Runs after applyPolicy, so dropped findings are not counted and the others count by the
    // policy's severity. Notes add to neither total.
    if (ruleInfo(diagnostic.rule).code[0] != 'F') continue;
    if (diagnostic.severity == Severity::Error) ++report.errors;
    if (diagnostic.severity == Severity::Warning) ++report.warnings;
  }
  clearLibrary(library);
  return report;
}

// Goes by the diagnostics left after the policy, not by the totals: an error the policy lowers to
// a warning fails the library only with warningsAsErrors. A report without diagnostics passes.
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

void printCheckText(const LibraryReport& report, bool ruleIds) {
  // Held in a named string because the pointer below is used until the function ends.
  const std::string safePath = lineSafe(report.path);
  const char* path = safePath.c_str();
  for (const CheckDiagnostic& diagnostic : report.diagnostics) {
    const char* severity = severityName(diagnostic.severity);
    if (diagnostic.hasLine) {
      out("%s:%u: %s: ", path, diagnostic.line, severity);
    } else {
      out("%s: %s: ", path, severity);
    }
    if (diagnostic.hasFootprint) out("\"%s\" ", lineSafe(diagnostic.footprintName).c_str());
    // The message is not handed to out as its format, where a percent sign would be read as a
    // conversion.
    outText(lineSafe(diagnostic.message).c_str());
    if (ruleIds) {
      const RuleInfo& rule = ruleInfo(diagnostic.rule);
      out(" [%s %s]", rule.code, rule.name);
    }
    outText("\n");
  }
  // checkLibrary fills in the totals only for a library it has read, so an unread one ends with
  // this line in place of the counts.
  if (!report.readable()) {
    out("%s: not read\n", path);
    return;
  }
  uint32_t count = static_cast<uint32_t>(report.footprints.size());
  // Prints, for example, "a.fpl: 1 footprint, 0 errors, 2 warnings, 1 duplicate, 3 case matches".
  out("%s: %u footprint%s, %u error%s, %u warning%s, %u duplicate%s, %u case match%s\n", path,
      count, plural(count, "", "s"), report.errors, plural(report.errors, "", "s"),
      report.warnings, plural(report.warnings, "", "s"), report.duplicates,
      plural(report.duplicates, "", "s"), report.caseMatches,
      plural(report.caseMatches, "", "es"));
}
