// The rules of check mode: each finding's stable identity (a short code and
// a name), its default severity, and the policy a user sets from the command
// line or a rule file (which rules run, at which severity, with which
// thresholds). docs/check-rules.md describes every rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/diagnostics.h"

enum class RuleId : int {
  LibraryNotFound,
  LibraryUnreadable,
  LibraryEmpty,
  LoadStopped,
  FootprintLimit,
  SyncError,
  RecordError,
  FarFromOrigin,
  SizeTooLarge,
  StrokeOverHalfHeight,
  CentroidOutside,
  LongPinName,
  ManyPins,
  SuspiciousValue,
  DuplicateName,
  CaseMatch,
  CopperClearance,
  SilkOverCopper,
  MaskSmallerThanPad,
  PasteLargerThanPad,
  AnnularRing,
  HoleFillsPad,
  OutsideSelection,
  NoSilkOutline,
  NoReferenceText,
  ZeroSizePad,
  SmallText,
  ThinPen,
  RepeatedPinName,
};
constexpr int RULE_COUNT = static_cast<int>(RuleId::RepeatedPinName) + 1;

struct RuleInfo {
  const char* code;  // "F001"
  const char* name;  // "copper-clearance"
  Severity severity;
  bool onByDefault;  // the footprint design rules run only when selected
  const char* summary;
};
const RuleInfo& ruleInfo(RuleId rule);

// The rule of one of the reader's messages, by its text and severity.
RuleId ruleOfLoadMessage(Severity severity, const std::string& text);

enum Threshold : int {
  THRESHOLD_CLEARANCE,
  THRESHOLD_SILK_CLEARANCE,
  THRESHOLD_MASK_MARGIN,
  THRESHOLD_PASTE_MARGIN,
  THRESHOLD_ANNULAR_RING,
  THRESHOLD_SELECTION_MARGIN,
  THRESHOLD_TEXT_HEIGHT,
  THRESHOLD_PEN_WIDTH,
  THRESHOLD_OUTLINE_SELECTION_MARGIN,  // below 0 (the default): outlines not checked
  THRESHOLD_COUNT
};
struct ThresholdInfo {
  const char* name;          // "clearance"
  double defaultInches;
  const char* defaultText;  // "0.1mm"
  const char* meaning;
};
const ThresholdInfo& thresholdInfo(int threshold);

struct RulePolicy {
  bool enabled[RULE_COUNT];
  Severity severity[RULE_COUNT];
  double threshold[THRESHOLD_COUNT];  // inches
  RulePolicy();
  bool on(RuleId rule) const { return enabled[static_cast<int>(rule)]; }
  double value(int which) const { return threshold[which]; }
  // Whether any footprint design rule runs (they need the footprints).
  bool anyFootprintRule() const;
};

// The rules a word names: a code ("F001"), a name ("copper-clearance"), a
// group letter ("F": every rule whose code begins so) or "all"; letter case
// is ignored. False when it names none.
bool rulesNamed(const std::string& word, std::vector<RuleId>& rules);
// "0.2mm", "0.2 mm", "8mil", "0.008in" in inches; false without a known unit.
bool parseLength(const std::string& text, double& inches);

// One setting, as the switches and the rule file give it:
//   select LIST   ignore LIST   severity LIST LEVEL   set NAME VALUE
// LIST is rule words separated by commas or blanks. Returns the reason when
// the setting is not valid, else "".
std::string applySetting(RulePolicy& policy, const std::string& key,
                         const std::vector<std::string>& words);

// The rule file's name, looked for in the library's folder and each folder
// above it.
constexpr const char* RULE_FILE_NAME = ".kestrin-rules";
// The rule file that applies to a library at `libraryPath` (for the
// standard input, the path it is named by: "-" stands in the current
// folder); empty when there is none.
std::string findRuleFile(const std::string& libraryPath);
// Applies every setting of the file; false with "path:line: reason" when it
// cannot be read or a line is not valid.
bool applyRuleFile(RulePolicy& policy, const std::string& path, std::string& error);
