/*
 * Holds the tables of check rules and thresholds, and turns user settings into a RulePolicy that
 * says which rules run, how severe they are and with which limits. A policy starts from the table
 * defaults. findRuleFile then locates a rule file, and applyRuleFile splits each of its lines into
 * words and hands them to applySetting, which resolves rule words through rulesNamed and lengths
 * through parseLength. Settings take effect in the order they are applied, so a later one
 * overrides an earlier one. Apart from that, ruleOfLoadMessage sorts the loader's messages into
 * rules by their wording.
 */
#include "check/check_rules.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/platform.h"

namespace {

// Indexed by the RuleId value, so the rows must stand in the order of the enum: a row out of place
// gives a finding another rule's code and severity without any compile error. The first letter of
// a code is also its group, and must be a capital for rulesNamed to match it.
const RuleInfo RULES[RULE_COUNT] = {
    {"L001", "library-not-found", Severity::Error, true, "nothing at the library's path"},
    {"L002", "library-unreadable", Severity::Error, true,
     "the path is not a readable file (a folder, say)"},
    {"L003", "library-empty", Severity::Error, true, "the library holds no footprint"},
    {"L004", "load-stopped", Severity::Error, true,
     "a record the loader cannot go on from ended the load"},
    {"L005", "footprint-limit", Severity::Warning, true,
     "more footprints than a library holds: the rest were not loaded"},
    {"L006", "libinfo-sync", Severity::Error, true,
     "a name record inside a footprint: the footprint it starts is lost"},
    {"R001", "record-error", Severity::Error, true,
     "a record that does not parse: the footprint stops there"},
    {"R002", "far-from-origin", Severity::Warning, true,
     "an element more than 30 in from the footprint's origin"},
    {"R003", "size-too-large", Severity::Warning, true,
     "a size past the reader's bounds (select rectangle, text, pad, hole, adhesive)"},
    {"R004", "stroke-over-half-height", Severity::Warning, true,
     "a text's stroke wider than half its height"},
    {"R005", "centroid-outside-selection", Severity::Warning, true,
     "the centroid lies outside the select rectangle"},
    {"R006", "pin-name-too-long", Severity::Warning, true, "a pin name over 32 characters"},
    {"R007", "too-many-pins", Severity::Warning, true, "a pin count over 2500"},
    {"R008", "suspicious-value", Severity::Warning, true, "another value the reader warns of"},
    {"N001", "duplicate-name", Severity::Error, true, "two footprints of the same name"},
    {"N002", "case-only-name-match", Severity::Warning, true,
     "two footprint names that differ by letter case only"},
    {"F001", "copper-clearance", Severity::Error, false,
     "copper of different pins overlapping or closer than the clearance, per layer"},
    {"F002", "silk-over-copper", Severity::Error, false,
     "a silk outline over exposed copper (a top mask opening, or the top pad without one)"},
    {"F003", "mask-smaller-than-pad", Severity::Note, false,
     "a mask opening smaller than its copper pad"},
    {"F004", "paste-larger-than-pad", Severity::Note, false,
     "a paste opening larger than its copper pad"},
    {"F005", "annular-ring", Severity::Warning, false,
     "the copper round a hole narrower than the minimum ring"},
    {"F006", "hole-fills-pad", Severity::Error, false,
     "a hole as large as its pad: no copper ring at all"},
    {"F007", "outside-selection", Severity::Warning, false,
     "a pad or a silk outline reaching outside the select rectangle"},
    {"F008", "no-silk-outline", Severity::Note, false, "a footprint with pins but no outline"},
    {"F009", "no-reference-text", Severity::Warning, false,
     "a footprint with pins but no reference text"},
    {"F010", "zero-size-pad", Severity::Error, false, "a pad, mask or paste opening of no size"},
    {"F011", "small-text", Severity::Warning, false, "a text lower than the minimum height"},
    {"F012", "thin-pen", Severity::Warning, false,
     "a silk outline or text pen thinner than the minimum width"},
    {"F013", "repeated-pin-name", Severity::Note, false,
     "a pin name used by more than one pin of a footprint"},
};

// Inches in one millimetre, as thresholds are kept in inches: 0.1 * MM is about 0.0039 in.
constexpr double MM = 1 / 25.4;

// Rows follow the order of the Threshold enum. The default stands twice, as a number and as text,
// and nothing ties the two together, so change both. The -1 of the last row cannot be given
// through a setting, since parseLength refuses negative numbers.
const ThresholdInfo THRESHOLDS[THRESHOLD_COUNT] = {
    {"clearance", 0.1 * MM, "0.1mm", "F001: the least gap between copper of different pins"},
    {"silk-clearance", 0, "0mm", "F002: the least gap between silk and exposed copper"},
    {"mask-margin", 0, "0mm", "F003: the least a mask opening may be wider than its pad"},
    {"paste-margin", 0, "0mm", "F004: the most a paste opening may be wider than its pad"},
    {"annular-ring", 0.1 * MM, "0.1mm", "F005: the least copper ring round a hole"},
    {"selection-margin", 0, "0mm",
     "F007: how far a pad may reach past the select rectangle"},
    {"text-height", 0.5 * MM, "0.5mm", "F011: the least text height"},
    {"pen-width", 0.1 * MM, "0.1mm", "F012: the least silk outline and text pen width"},
    {"outline-selection-margin", -1, "off",
     "F007: how far a silk outline may reach past the select rectangle (not checked unless set)"},
};

bool equalFolded(const std::string& a, const char* b) {
  // Equal lengths keep b[i] inside its string in the loop below.
  if (a.size() != strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter for bytes above 127: where char is signed they would be negative, which
    // tolower does not accept.
    if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Splits each word further at commas and blanks, so a list may arrive as one argument or several:
// {"F001,F002", "N"} gives three items. Empty pieces, as in "F001,,F002", are dropped, and an item
// never runs on from one word into the next.
std::vector<std::string> splitList(const std::vector<std::string>& words) {
  std::vector<std::string> items;
  for (const std::string& word : words) {
    std::string item;
    for (char c : word) {
      if (c == ',' || c == ' ' || c == '\t') {
        if (!item.empty()) items.push_back(item);
        item.clear();
      } else {
        item += c;
      }
    }
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

// Leaves severity untouched when the word names no level.
bool severityNamed(const std::string& word, Severity& severity) {
  if (equalFolded(word, "error")) {
    severity = Severity::Error;
  } else if (equalFolded(word, "warning")) {
    severity = Severity::Warning;
  } else if (equalFolded(word, "note")) {
    severity = Severity::Note;
  } else {
    return false;
  }
  return true;
}

}  // namespace

const RuleInfo& ruleInfo(RuleId rule) { return RULES[static_cast<int>(rule)]; }

const ThresholdInfo& thresholdInfo(int threshold) { return THRESHOLDS[threshold]; }

// Depends on the exact wording of the loader's messages: rewording one there can move it to
// another rule here. The tests run in order and the first match wins. The sync error is tested
// before severity is looked at, or it would end up as a plain RecordError.
RuleId ruleOfLoadMessage(Severity severity, const std::string& text) {
  if (text == "LibInfo sync error") return RuleId::SyncError;
  if (severity == Severity::Error) {
    // The blank after "Error" is what marks a fatal stop: "Error 2503: bad fp bottom_pad record"
    // is LoadStopped, while "sel_rect record missing 2 parameters" is RecordError.
    return text.compare(0, 6, "Error ") == 0 ? RuleId::LoadStopped : RuleId::RecordError;
  }
  if (contains(text, "Footprint limit reached")) return RuleId::FootprintLimit;
  if (contains(text, "select rectangle very large") || contains(text, "size is over") ||
      contains(text, "size over") || contains(text, "dimension over") ||
      contains(text, "hole diameter >")) {
    return RuleId::SizeTooLarge;
  }
  if (contains(text, "from footprint origin") || contains(text, "from origin")) {
    return RuleId::FarFromOrigin;
  }
  if (contains(text, "over half the height")) return RuleId::StrokeOverHalfHeight;
  if (contains(text, "Centroid is outside")) return RuleId::CentroidOutside;
  if (contains(text, "pin name >")) return RuleId::LongPinName;
  if (contains(text, "pin count over")) return RuleId::ManyPins;
  // A warning with none of the phrases above lands here, so a new loader message still gets a
  // rule.
  return RuleId::SuspiciousValue;
}

// The arrays have no initializers of their own; these loops give every entry its value.
RulePolicy::RulePolicy() {
  for (int i = 0; i < RULE_COUNT; ++i) {
    enabled[i] = RULES[i].onByDefault;
    severity[i] = RULES[i].severity;
  }
  for (int i = 0; i < THRESHOLD_COUNT; ++i) threshold[i] = THRESHOLDS[i].defaultInches;
}

bool RulePolicy::anyFootprintRule() const {
  // Relies on the footprint design rules being the last block of the enum, from CopperClearance
  // on. A rule of another kind added after that point would count as one of them.
  for (int i = static_cast<int>(RuleId::CopperClearance); i < RULE_COUNT; ++i) {
    if (enabled[i]) return true;
  }
  return false;
}

// Tests every row, so rules come out in table order and each at most once, even if several tests
// match. With "f" the result is F001 to F013. The list is cleared first, so nothing from an
// earlier call remains.
bool rulesNamed(const std::string& word, std::vector<RuleId>& rules) {
  rules.clear();
  for (int i = 0; i < RULE_COUNT; ++i) {
    const RuleInfo& rule = RULES[i];
    const bool group = word.size() == 1 &&
                       toupper(static_cast<unsigned char>(word[0])) == rule.code[0];
    if (equalFolded(word, "all") || group || equalFolded(word, rule.code) ||
        equalFolded(word, rule.name)) {
      rules.push_back(static_cast<RuleId>(i));
    }
  }
  return !rules.empty();
}

bool parseLength(const std::string& text, double& inches) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double number = strtod(start, &end);
  // Written as !(number >= 0) so that NaN is refused too. The cap of 1000 applies to the number
  // before its unit is known: 1000mil passes as 1 in, but 1001mil does not.
  if (end == start || errno != 0 || !(number >= 0) || number > 1000) return false;
  // What strtod left over must be just the unit, after optional spaces. A bare number is refused,
  // even 0. "8mil" gives 0.008 and "0.2mm" about 0.00787.
  std::string unit(end);
  while (!unit.empty() && unit.front() == ' ') unit.erase(unit.begin());
  if (equalFolded(unit, "mm")) {
    inches = number * MM;
  } else if (equalFolded(unit, "in")) {
    inches = number;
  } else if (equalFolded(unit, "mil")) {
    inches = number / 1000;
  } else {
    return false;
  }
  return true;
}

// An empty result means success. Items are applied as they are read, so when a reason comes back
// for an unknown rule, the items before it have already changed the policy.
std::string applySetting(RulePolicy& policy, const std::string& key,
                         const std::vector<std::string>& words) {
  const bool select = equalFolded(key, "select");
  if (select || equalFolded(key, "ignore")) {
    const std::vector<std::string> items = splitList(words);
    if (items.empty()) return key + " needs a rule";
    for (const std::string& item : items) {
      std::vector<RuleId> rules;
      if (!rulesNamed(item, rules)) return "unknown rule \"" + item + "\"";
      // Stores true for select and false for ignore. Selecting therefore adds to the rules already
      // on and turns none off; "select F001" keeps the defaults running.
      for (RuleId rule : rules) policy.enabled[static_cast<int>(rule)] = select;
    }
    return "";
  }
  if (equalFolded(key, "severity")) {
    std::vector<std::string> items = splitList(words);
    Severity severity;
    // The last item is the level and the rest are rules, hence at least two. Past this test
    // severity is certain to be set.
    if (items.size() < 2 || !severityNamed(items.back(), severity)) {
      return "severity needs rules and then error, warning or note";
    }
    items.pop_back();
    for (const std::string& item : items) {
      std::vector<RuleId> rules;
      if (!rulesNamed(item, rules)) return "unknown rule \"" + item + "\"";
      for (RuleId rule : rules) policy.severity[static_cast<int>(rule)] = severity;
    }
    return "";
  }
  if (equalFolded(key, "set")) {
    if (words.size() < 2) return "set needs a threshold and a length";
    std::string value;
    // Joins the remaining words so that a length may be written with a blank: "0.2" and "mm"
    // become "0.2mm".
    for (size_t i = 1; i < words.size(); ++i) value += words[i];
    for (int i = 0; i < THRESHOLD_COUNT; ++i) {
      if (!equalFolded(words[0], THRESHOLDS[i].name)) continue;
      double inches = 0;
      if (!parseLength(value, inches)) {
        return "\"" + value + "\" is not a length (a number and mm, in or mil)";
      }
      policy.threshold[i] = inches;
      return "";
    }
    return "unknown threshold \"" + words[0] + "\"";
  }
  return "unknown setting \"" + key + "\" (select, ignore, severity or set)";
}

// The nearest file wins: the climb stops at the first folder that has one, and files further up
// are not merged in.
std::string findRuleFile(const std::string& libraryPath) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Made absolute first, because a relative path such as "lib.fpl" has no parent folders to climb.
  fs::path folder = fs::absolute(fs::path(libraryPath), error).parent_path();
  if (error) return "";
  for (int depth = 0; depth < 256; ++depth) {
    const fs::path candidate = folder / RULE_FILE_NAME;
    // The overload with an error code returns false instead of throwing, so a folder that cannot
    // be examined is passed over.
    if (fs::is_regular_file(candidate, error)) {
      // Named from the current folder, as the library's own path is.
      const fs::path shown = fs::proximate(candidate, error);
      return error || shown.empty() ? candidate.string() : shown.string();
    }
    const fs::path parent = folder.parent_path();
    // The root folder is its own parent, which ends the climb there.
    if (parent == folder || parent.empty()) break;
    folder = parent;
  }
  return "";
}

// Stops at the first line that is not valid; settings from the lines before it stay in the policy.
bool applyRuleFile(RulePolicy& policy, const std::string& path, std::string& error) {
  platform::File file = platform::openReadableText(path);
  if (!file) {
    error = path + ": cannot be read";
    return false;
  }
  char buffer[1024];
  unsigned lineNumber = 0;
  while (fgets(buffer, sizeof buffer, file.get())) {
    ++lineNumber;
    std::string line(buffer);
    // A piece without a newline before the end of the file means the line did not fit the buffer.
    // Reading on would take its remainder for a new setting and put the line numbers out. A last
    // line with no newline passes, because fgets has then met the end.
    if (!line.empty() && line.back() != '\n' && !feof(file.get())) {
      error = path + ":" + std::to_string(lineNumber) + ": line too long";
      return false;
    }
    const size_t comment = line.find('#');
    if (comment != std::string::npos) line.erase(comment);
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
      // Counting '=' as a blank makes "set clearance=0.2mm" and "set clearance 0.2mm" the same;
      // '\r' is there for files with Windows line ends.
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) words.push_back(word);
    if (words.empty()) continue;
    // A copy, not a reference, since the erase below moves the other words down over the first.
    const std::string key = words.front();
    words.erase(words.begin());
    const std::string reason = applySetting(policy, key, words);
    if (!reason.empty()) {
      error = path + ":" + std::to_string(lineNumber) + ": " + reason;
      return false;
    }
  }
  // fgets returns null both at the end and on a read error; without this test a file read only in
  // part would pass as complete.
  if (ferror(file.get())) {
    error = path + ": cannot be read";
    return false;
  }
  return true;
}
