/*
 * Checks the text interfaces of the rules: finding rules by code, name, group letter or "all",
 * mapping a load message to its rule, and applying settings to a policy. The lookups run over the
 * table itself, so they cover a new rule once RULE_COUNT grows, while the size of group F is
 * written out as a number. The settings test carries one policy from step to step, so the order of
 * its lines matters.
 */
#include "check/check_rules.h"

#include <gtest/gtest.h>

// Every rule has a unique code and name, both of which select it.
TEST(CheckRules, CodesAndNamesAreUniqueAndSelectTheirRule) {
  for (int i = 0; i < RULE_COUNT; ++i) {
    const RuleInfo& a = ruleInfo(static_cast<RuleId>(i));
    for (int j = i + 1; j < RULE_COUNT; ++j) {
      const RuleInfo& b = ruleInfo(static_cast<RuleId>(j));
      EXPECT_STRNE(a.code, b.code);
      EXPECT_STRNE(a.name, b.name);
    }
    for (const std::string& word : {std::string(a.code), std::string(a.name)}) {
      std::vector<RuleId> rules;
      ASSERT_TRUE(rulesNamed(word, rules)) << word;
      ASSERT_EQ(rules.size(), 1u) << word;
      EXPECT_EQ(static_cast<int>(rules[0]), i);
    }
  }
  std::vector<RuleId> rules;
  EXPECT_TRUE(rulesNamed("f", rules));
  EXPECT_EQ(rules.size(), 13u);
  // The vector still holds the 13 rules of "f" here, so an exact RULE_COUNT shows that they are
  // not counted on top.
  EXPECT_TRUE(rulesNamed("ALL", rules));
  EXPECT_EQ(rules.size(), static_cast<size_t>(RULE_COUNT));
  // Part of a code selects nothing, though a group letter alone does.
  EXPECT_FALSE(rulesNamed("F01", rules));
}

// The reader's message texts map to their rules.
TEST(CheckRules, LoadMessagesByText) {
  struct Case {
    Severity severity;
    const char* text;
    RuleId rule;
  } cases[] = {
      {Severity::Error, "sel_rect record missing 2 parameters", RuleId::RecordError},
      {Severity::Error, "Error 2503: bad fp bottom_pad record", RuleId::LoadStopped},
      {Severity::Error, "LibInfo sync error", RuleId::SyncError},
      {Severity::Warning, "Warning: X select rectangle very large (over 30 in)",
       RuleId::SizeTooLarge},
      {Severity::Warning, "Warning: Ref text is over 30 in. from footprint origin",
       RuleId::FarFromOrigin},
      {Severity::Warning, "Warning: pin located over 30 in. from origin", RuleId::FarFromOrigin},
      {Severity::Warning, "Warning: pin hole diameter > 1.0 in. (1.500)", RuleId::SizeTooLarge},
      {Severity::Warning, "Warning: Value text stroke is over half the height",
       RuleId::StrokeOverHalfHeight},
      {Severity::Warning, "Warning: Centroid is outside of select rectangle",
       RuleId::CentroidOutside},
      {Severity::Warning, "Warning: pin name > 32 characters (33)", RuleId::LongPinName},
      {Severity::Warning, "Warning: pin count over 2500 (3000)", RuleId::ManyPins},
      {Severity::Warning, "Warning: Footprint limit reached! Only the first 8192 loaded.",
       RuleId::FootprintLimit},
      {Severity::Warning, "Warning: something new", RuleId::SuspiciousValue},
  };
  // The last case has unfamiliar wording, and such a warning is expected to fall back to
  // SuspiciousValue.
  for (const Case& c : cases) EXPECT_EQ(ruleOfLoadMessage(c.severity, c.text), c.rule) << c.text;
}

// Settings as the switches and the rule file give them, and their refusals.
TEST(CheckRules, SettingsAndLengths) {
  RulePolicy policy;
  EXPECT_FALSE(policy.on(RuleId::CopperClearance));
  EXPECT_TRUE(policy.on(RuleId::RecordError));
  EXPECT_EQ(applySetting(policy, "select", {"F,N001"}), "");
  EXPECT_TRUE(policy.on(RuleId::RepeatedPinName));
  // RepeatedPinName was selected just before, so this shows that a later setting overrides an
  // earlier one.
  EXPECT_EQ(applySetting(policy, "ignore", {"repeated-pin-name", "R"}), "");
  EXPECT_FALSE(policy.on(RuleId::RepeatedPinName));
  EXPECT_FALSE(policy.on(RuleId::RecordError));
  // The last word is the severity, and the words before it are rules.
  EXPECT_EQ(applySetting(policy, "severity", {"F001", "F002", "note"}), "");
  EXPECT_EQ(policy.severity[static_cast<int>(RuleId::SilkOverCopper)], Severity::Note);
  // Thresholds are kept in inches: 8mil is 0.008, and 0.254 mm divided by 25.4 is 0.01. The unit
  // may be joined to the number or stand as its own word.
  EXPECT_EQ(applySetting(policy, "set", {"clearance", "8mil"}), "");
  EXPECT_DOUBLE_EQ(policy.value(THRESHOLD_CLEARANCE), 0.008);
  EXPECT_EQ(applySetting(policy, "set", {"annular-ring", "0.254", "mm"}), "");
  EXPECT_DOUBLE_EQ(policy.value(THRESHOLD_ANNULAR_RING), 0.01);

  // A refusal comes back as its message, where an accepted setting returns an empty string.
  EXPECT_EQ(applySetting(policy, "select", {"F014"}), "unknown rule \"F014\"");
  EXPECT_EQ(applySetting(policy, "select", {}), "select needs a rule");
  EXPECT_EQ(applySetting(policy, "severity", {"F001", "fatal"}),
            "severity needs rules and then error, warning or note");
  EXPECT_EQ(applySetting(policy, "set", {"clearance", "-1mm"}),
            "\"-1mm\" is not a length (a number and mm, in or mil)");
  EXPECT_EQ(applySetting(policy, "set", {"width", "1mm"}), "unknown threshold \"width\"");
  EXPECT_EQ(applySetting(policy, "enable", {"F"}),
            "unknown setting \"enable\" (select, ignore, severity or set)");

  double inches = 0;
  EXPECT_TRUE(parseLength("0.5in", inches));
  EXPECT_DOUBLE_EQ(inches, 0.5);
  // Refused in turn: no text, no number, no unit, an unknown unit, two values that are not finite,
  // and one that is finite but too large, about 39 million inches.
  for (const char* bad : {"", "mm", "1", "1 furlong", "nan mm", "inf mm", "1e9mm"}) {
    EXPECT_FALSE(parseLength(bad, inches)) << bad;
  }
}
