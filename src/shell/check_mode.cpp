/*
 * Checks the libraries named on a command line and turns the results into output and an exit
 * status. The words beginning with "-" are read first, then each remaining word is expanded to
 * file names, and each name gets its own report. Text reports are printed as they come, while JSON
 * reports are collected and written once at the end. A failing library doesn't stop the run; it
 * only decides the status.
 */
#include "shell/check_mode.h"

#include <algorithm>
#include <cctype>

#include "check/check_json.h"
#include "check/check_report.h"
#include "library/console.h"
#include "library/diagnostics.h"
#include "library/fatal.h"
#include "library/loader.h"
#include "library/name_match.h"
#include "platform/platform.h"
#include "shell/usage_exit.h"

namespace {

struct CheckOptions {
  bool json = false;
  bool warningsAsErrors = false;
  std::vector<std::string> names;
};

char switchLetter(const char* word) {
  // For a lone "-" this reads the terminating null, which matches no switch. The cast is needed
  // because toupper is undefined for negative char values.
  return static_cast<char>(toupper(static_cast<unsigned char>(word[1])));
}

// The check switches are whole words: "-CJ" is not "-C -J".
bool isSwitch(const char* word, char letter) {
  return word[0] == '-' && switchLetter(word) == letter && word[2] == '\0';
}

void usageFailure(int code, const char* message) { checkUsageExit(code, message); }

CheckOptions readSwitches(int argc, char** argv) {
  CheckOptions options;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    const char* word = argv[arg];
    char letter = switchLetter(word);
    // Only the letter counts here, so "-help" also shows the usage, unlike the whole-word switches
    // below.
    if (letter == '?' || letter == 'H') {
      checkUsageExit(0, "");
    } else if (isSwitch(word, 'C')) {
      continue;
    } else if (isSwitch(word, 'J')) {
      options.json = true;
    } else if (isSwitch(word, 'W')) {
      options.warningsAsErrors = true;
    } else {
      // -S among them too: check mode runs no command.
      checkUsageExit(140, formatText("Invalid switch: \"%s\"", word).c_str());
    }
  }
  // Switches end at the first plain word: in "-C a.fpl -J" the "-J" is taken as a library name.
  for (; arg < argc; ++arg) options.names.push_back(argv[arg]);
  if (options.names.empty()) checkUsageExit(141, "-C needs at least one library name");
  return options;
}

bool hasWildcard(const std::string& text) {
  return text.find_first_of("*?") != std::string::npos;
}

}  // namespace

bool isCheckInvocation(int argc, char** argv) {
  for (int arg = 1; arg < argc && argv[arg][0] == '-'; ++arg) {
    if (isSwitch(argv[arg], 'C')) return true;
  }
  return false;
}

std::vector<std::string> expandLibraryName(const std::string& word) {
  std::string pattern = word;
  addDefaultExtension(pattern, LIBRARY_EXTENSION);
  // Only the last component is searched; a "*" in a directory name is left as it stands.
  if (platform::shellExpandsWildcards() || !hasWildcard(platform::lastComponent(pattern))) {
    return {pattern};
  }
  std::vector<std::string> names;
  platform::DirEntry entry;
  platform::SearchError error = platform::SearchError::None;
  platform::DirSearchHandle search = platform::findFirstEntry(pattern, entry, error);
  for (bool more = search != nullptr; more; more = platform::findNextEntry(*search, entry)) {
    if (entry.name == "." || entry.name == "..") continue;
    names.push_back(entry.name);
  }
  if (names.empty()) return {pattern};
  // Names that differ only in case tie when folded, so the exact comparison settles their order
  // and keeps the output repeatable.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    int folded = compareNamesFolded(a, b);
    return folded != 0 ? folded < 0 : compareNames(a, b) < 0;
  });
  // The entries are bare names, so the pattern's directory is put back for the loader.
  std::string directory = platform::directoryPart(pattern);
  for (std::string& name : names) name = directory + name;
  return names;
}

int runCheckMode(int argc, char** argv) {
  setFatalHandler(usageFailure);
  // As at start-up: a count in a small file that asks for more than a
  // gigabyte is taken as the memory exhaustion it would cause.
  setAllocationLimit(size_t(1) << 30);
  CheckOptions options = readSwitches(argc, argv);

  std::vector<LibraryReport> reports;
  bool failed = false;
  for (const std::string& word : options.names) {
    for (const std::string& name : expandLibraryName(word)) {
      LibraryReport report = checkLibrary(name);
      if (libraryFails(report, options.warningsAsErrors)) failed = true;
      if (options.json) {
        // Moved only after libraryFails has read it. The JSON needs the final status, so it can't
        // be written before the loop ends.
        reports.push_back(std::move(report));
      } else {
        printCheckText(report);
      }
    }
  }
  int status = failed ? CHECK_FAILED : CHECK_PASSED;
  if (options.json) {
    outText(checkReportJson(reports, options.warningsAsErrors, status).c_str());
  }
  outFlush();
  return status;
}
