/*
 * Runs the library checks from the command line without a prompt and turns the findings into a
 * report and an exit status. runCheckMode installs the fatal handler and allocation limit, has
 * readSwitches parse and validate the command line, then expands each name and builds a fresh
 * policy for each library before checking it. Text reports are printed as they arrive, while the
 * other formats collect them and print one document at the end. Usage errors leave through
 * checkUsageExit, which does not return, so later steps can rely on valid options. Closing
 * standard output has to be the last step.
 */
#include "shell/check_mode.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "check/check_formats.h"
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

enum class CheckFormat { Text, Json, Github, Gitlab, Sarif };

// A setting of the rule policy from the command line, applied after the rule
// file's.
struct PolicySwitch {
  std::string key;
  // One word for select and ignore, two for severity and set, in the order applySetting takes
  // them.
  std::vector<std::string> words;
};

struct CheckOptions {
  CheckFormat format = CheckFormat::Text;
  bool warningsAsErrors = false;
  bool ruleIds = false;
  // Tells an empty ruleFile that means "no rules" from one that was not set, for which policyFor
  // searches.
  bool ruleFileGiven = false;  // --rules=FILE or --no-rules
  std::string ruleFile;        // empty with --no-rules
  std::string stdinName = "-";
  std::vector<PolicySwitch> policy;
  std::vector<std::string> names;
};

char switchLetter(const char* word) {
  // The cast keeps a byte above 127 from reaching toupper as a negative value, which it does not
  // accept. For a lone "-" the result is the terminating null.
  return static_cast<char>(toupper(static_cast<unsigned char>(word[1])));
}

// The check switches are whole words: "-CJ" is not "-C -J".
bool isSwitch(const char* word, char letter) {
  // word[2] is read only once word[1] has matched a letter, so a one-character word is not read
  // past its end.
  return word[0] == '-' && switchLetter(word) == letter && word[2] == '\0';
}

// Installed as the fatal handler, so a fatal error in the loader ends check mode the same way as a
// wrong switch.
void usageFailure(int code, const char* message) { checkUsageExit(code, message); }

[[noreturn]] void invalidSwitch(const char* word) {
  checkUsageExit(140, formatText("Invalid switch: \"%s\"", word).c_str());
}

// "--name=value": true with the value when the word is that option.
bool longOption(const char* word, const char* name, std::string& value) {
  const size_t length = strlen(name);
  // The "=" must follow the name directly, so "--set" does not match "--severity=...". Equal
  // prefixes mean the word has at least that many characters, which makes word[length] readable.
  if (strncmp(word, name, length) != 0 || word[length] != '=') return false;
  value = word + length + 1;
  return true;
}

// "A=B" cut at its last "=" (a rule list holds none, a length neither).
bool splitPair(const std::string& text, std::string& first, std::string& second) {
  // "A=B=C" gives "A=B" and "C". A missing "=" or an empty side is refused, and first and second
  // are then left as they were.
  const size_t at = text.rfind('=');
  if (at == std::string::npos || at == 0 || at + 1 == text.size()) return false;
  first = text.substr(0, at);
  second = text.substr(at + 1);
  return true;
}

void readLongSwitch(const char* word, CheckOptions& options) {
  std::string value, first, second;
  if (longOption(word, "--format", value)) {
    if (value == "text") {
      options.format = CheckFormat::Text;
    } else if (value == "json") {
      options.format = CheckFormat::Json;
    } else if (value == "github") {
      options.format = CheckFormat::Github;
    } else if (value == "gitlab") {
      options.format = CheckFormat::Gitlab;
    } else if (value == "sarif") {
      options.format = CheckFormat::Sarif;
    } else {
      checkUsageExit(142, formatText("Unknown format: \"%s\" (text, json, github, gitlab, sarif)",
                                     value.c_str())
                              .c_str());
    }
  } else if (strcmp(word, "--ids") == 0) {
    options.ruleIds = true;
  } else if (longOption(word, "--select", value) || longOption(word, "--ignore", value)) {
    // The third character tells the two apart: "s" in --select, "i" in --ignore. Settings are kept
    // in command-line order because they are applied in that order.
    options.policy.push_back({word[2] == 's' ? "select" : "ignore", {value}});
  } else if (longOption(word, "--severity", value)) {
    if (!splitPair(value, first, second)) {
      checkUsageExit(143, "--severity needs RULES=LEVEL");
    }
    options.policy.push_back({"severity", {first, second}});
  } else if (longOption(word, "--set", value)) {
    if (!splitPair(value, first, second)) checkUsageExit(143, "--set needs NAME=LENGTH");
    options.policy.push_back({"set", {first, second}});
  } else if (longOption(word, "--rules", value)) {
    options.ruleFileGiven = true;
    options.ruleFile = value;
  } else if (strcmp(word, "--no-rules") == 0) {
    options.ruleFileGiven = true;
    options.ruleFile.clear();
  } else if (longOption(word, "--stdin-name", value)) {
    options.stdinName = value;
  } else {
    invalidSwitch(word);
  }
}

CheckOptions readSwitches(int argc, char** argv) {
  CheckOptions options;
  int arg = 1;
  // A lone "-" is the library on standard input, the first name.
  for (; arg < argc && argv[arg][0] == '-' && argv[arg][1] != '\0'; ++arg) {
    const char* word = argv[arg];
    char letter = switchLetter(word);
    // Only the letter counts, so "-help" works like "-h". The exit code is 0, as asking for help
    // is no error.
    if (letter == '?' || letter == 'H') {
      checkUsageExit(0, "");
    } else if (word[1] == '-') {
      readLongSwitch(word, options);
    } else if (isSwitch(word, 'C')) {
      continue;
    } else if (isSwitch(word, 'J')) {
      // Shares its field with --format, so the later of the two on the command line wins.
      options.format = CheckFormat::Json;
    } else if (isSwitch(word, 'W')) {
      options.warningsAsErrors = true;
    } else {
      // -S among them too: check mode runs no command.
      invalidSwitch(word);
    }
  }
  // Switches end at the first name: in "-C a.fpl -W" the "-W" is taken as a name.
  for (; arg < argc; ++arg) options.names.push_back(argv[arg]);
  if (options.names.empty()) checkUsageExit(141, "-C needs at least one library name");
  int fromStdin = 0;
  for (const std::string& name : options.names) fromStdin += name == "-" ? 1 : 0;
  if (fromStdin > 1) checkUsageExit(144, "\"-\" (standard input) can be named once only");
  // The settings are checked before any library is read.
  RulePolicy trial;
  // The trial policy is thrown away; an empty reason means the setting was accepted. Applying the
  // settings in turn here reports a bad one once, before any output.
  for (const PolicySwitch& setting : options.policy) {
    std::string reason = applySetting(trial, setting.key, setting.words);
    if (!reason.empty()) checkUsageExit(145, reason.c_str());
  }
  return options;
}

// The policy for one library: the defaults, the rule file (the one given,
// else the nearest above the library, or above the path that names the
// standard input), then the switches.
bool policyFor(const CheckOptions& options, const std::string& library, RulePolicy& policy,
               std::string& error) {
  policy = RulePolicy();
  // The search is made for each library, so libraries in different folders can follow different
  // rule files. An empty name, from --no-rules or a search without result, skips the file.
  std::string file = options.ruleFileGiven ? options.ruleFile : findRuleFile(library);
  if (!file.empty() && !applyRuleFile(policy, file, error)) return false;
  // The switches come last so that they override the rule file. The returned reason is not looked
  // at, since readSwitches has already ended the run for a setting it refused.
  for (const PolicySwitch& setting : options.policy) applySetting(policy, setting.key, setting.words);
  return true;
}

// Standard output written and closed without a fault; else one line on
// standard error, as the report itself could not carry it.
bool outputCompleted() {
  // ferror catches a write that failed earlier, which a flush with nothing left to write would not
  // report.
  bool ok = fflush(stdout) == 0 && !ferror(stdout);
  // Closed even after a failed flush, as some faults show only on close. Nothing can be printed to
  // stdout after this.
  if (fclose(stdout) != 0) ok = false;
  if (!ok) fprintf(stderr, "kestrin: the check report could not be written whole\n");
  return ok;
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
  // Only the last component is searched for wildcards; a "*" in a folder name is left as it
  // stands.
  if (platform::shellExpandsWildcards() || !hasWildcard(platform::lastComponent(pattern))) {
    return {pattern};
  }
  std::vector<std::string> names;
  platform::DirEntry entry;
  platform::SearchError error = platform::SearchError::None;
  platform::DirSearchHandle search = platform::findFirstEntry(pattern, entry, error);
  // A null search runs no pass, which leaves names empty and so returns the pattern itself.
  for (bool more = search != nullptr; more; more = platform::findNextEntry(*search, entry)) {
    if (entry.name == "." || entry.name == "..") continue;
    names.push_back(entry.name);
  }
  if (names.empty()) return {pattern};
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Case is ignored first; names that differ only in case are then ordered by the exact
    // comparison, so the order does not depend on how the folder lists them.
    int folded = compareNamesFolded(a, b);
    return folded != 0 ? folded < 0 : compareNames(a, b) < 0;
  });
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
    const bool fromStdin = word == "-";
    const std::vector<std::string> names =
        fromStdin ? std::vector<std::string>{options.stdinName} : expandLibraryName(word);
    for (const std::string& name : names) {
      RulePolicy policy;
      std::string error;
      if (!policyFor(options, name, policy, error)) {
        // Text reports already printed for earlier libraries are sent out before the error message
        // ends the run.
        outFlush();
        checkUsageExit(146, formatText("Rule file: %s", lineSafe(error).c_str()).c_str());
      }
      LibraryReport report = checkLibrary(name, policy, fromStdin ? stdin : nullptr);
      // Only ever set, so one failing library fails the whole run. It has to be worked out before
      // the report is moved away below.
      if (libraryFails(report, options.warningsAsErrors)) failed = true;
      if (options.format == CheckFormat::Text) {
        printCheckText(report, options.ruleIds);
      } else {
        reports.push_back(std::move(report));
      }
    }
  }
  int status = failed ? CHECK_FAILED : CHECK_PASSED;
  switch (options.format) {
    case CheckFormat::Text:
      break;
    case CheckFormat::Json:
      outText(checkReportJson(reports, options.warningsAsErrors, status).c_str());
      break;
    case CheckFormat::Github:
      outText(githubAnnotations(reports).c_str());
      break;
    case CheckFormat::Gitlab:
      outText(gitlabCodeQuality(reports).c_str());
      break;
    case CheckFormat::Sarif:
      outText(sarifLog(reports).c_str());
      break;
  }
  outFlush();
  // Comes after outFlush, because outputCompleted closes stdout. A report that was not written
  // whole outranks the result: the status is 3 whether the libraries passed or failed.
  if (consoleStream() == stdout && !outputCompleted()) return CHECK_OUTPUT_FAILED;
  return status;
}
