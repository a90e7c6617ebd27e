// Arbitrary bytes as a library file through check mode: checkLibrary must not
// crash or print, its counts must agree with its diagnostics, every
// diagnostic must be one line of the text report, and the JSON report must
// parse back as ASCII with the same diagnostics.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "check/check_formats.h"
#include "check/check_json.h"
#include "check/check_report.h"
#include "library/console.h"
#include "library/fatal.h"
#include "platform/platform.h"

namespace {

void require(bool condition) {
  if (!condition) abort();
}

// checkLibrary takes a path: each input is written to one file in a
// directory of this run's own, removed at the end. The working directory is
// libFuzzer's, and check mode writes nothing there.
std::string g_directory;
std::string g_library;

void removeScratch() {
  remove(g_library.c_str());
  rmdir(g_directory.c_str());
}

bool makeScratch() {
  char pattern[] = "/tmp/kestrin-check-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) return false;
  g_directory = pattern;
  g_library = g_directory + "/fuzz.fpl";
  atexit(removeScratch);
  return true;
}

std::string consoleText(FILE* console) {
  fflush(console);
  long size = ftell(console);
  std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
  rewind(console);
  if (!text.empty()) require(fread(&text[0], 1, text.size(), console) == text.size());
  rewind(console);
  return text;
}

size_t countOf(const LibraryReport& report, Severity severity) {
  size_t count = 0;
  for (const CheckDiagnostic& diagnostic : report.diagnostics) {
    if (diagnostic.severity == severity) ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* console = tmpfile();
  static const bool ready = [] {
    require(makeScratch());
    setAllocationLimit(64u << 20);
    setConsoleStream(console);
    return true;
  }();
  (void)ready;

  platform::File file(fopen(g_library.c_str(), "wb"));
  require(file != nullptr);
  require(fwrite(data, 1, size, file.get()) == size);
  require(platform::closeFile(file));

  // The console starts empty for each input.
  fflush(console);
  require(ftruncate(fileno(console), 0) == 0);
  rewind(console);
  LibraryReport report = checkLibrary(g_library);
  require(consoleText(console).empty());

  size_t errors = countOf(report, Severity::Error);
  size_t warnings = countOf(report, Severity::Warning);
  if (report.outcome == CheckOutcome::Stopped) {
    require(!report.diagnostics.empty());
    require(report.diagnostics.back().message.compare(0, 6, "Error ") == 0);
  } else {
    require(report.outcome == CheckOutcome::Read);
    bool empty = report.footprints.empty();
    require(errors == report.errors + report.duplicates + (empty ? 1 : 0));
    // The limit warning is the only one the totals do not count.
    require(warnings == report.warnings || warnings == report.warnings + 1);
    require(libraryFails(report, false) == (errors != 0));
  }

  printCheckText(report);
  std::string text = consoleText(console);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  require(lines == report.diagnostics.size() + 1);

  std::string document = checkReportJson({report}, true, 2);
  for (char c : document) require(static_cast<unsigned char>(c) < 0x80);
  nlohmann::json parsed = nlohmann::json::parse(document);
  require(parsed["libraries"][0]["diagnostics"].size() == report.diagnostics.size());
  require(parsed["libraries"][0]["footprints"].size() == report.footprints.size());

  // Every rule, the footprint design rules too: still one line a finding,
  // and every CI format whole.
  static const RulePolicy everyRule = [] {
    RulePolicy policy;
    applySetting(policy, "select", {"all"});
    return policy;
  }();
  LibraryReport all = checkLibrary(g_library, everyRule);
  require(all.diagnostics.size() >= report.diagnostics.size());
  fflush(console);
  require(ftruncate(fileno(console), 0) == 0);
  rewind(console);
  printCheckText(all, true);
  text = consoleText(console);
  lines = 0;
  for (char c : text) lines += c == '\n';
  require(lines == all.diagnostics.size() + 1);
  std::string github = githubAnnotations({all});
  lines = 0;
  for (char c : github) lines += c == '\n';
  require(lines == all.diagnostics.size());
  require(nlohmann::json::parse(gitlabCodeQuality({all})).size() == all.diagnostics.size());
  require(nlohmann::json::parse(sarifLog({all}))["runs"][0]["results"].size() ==
          all.diagnostics.size());
  return 0;
}
