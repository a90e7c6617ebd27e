// The footprint design rules of check mode: what makes a footprint wrong on
// a board (copper too close, silk on pads, openings of the wrong size, rings
// too thin, elements outside the select rectangle, missing outline or
// reference, pens and texts too small, repeated pin names).
#pragma once

#include <string>
#include <vector>

#include "check/check_rules.h"
#include "library/footprint.h"

struct FootprintFinding {
  RuleId rule;
  std::string message;
};

// Every finding of the enabled design rules on one footprint, in rule order.
// No rule compares every pad with every other: the pads are sorted along
// the axis they spread on and compared with those whose extent meets theirs.
std::vector<FootprintFinding> checkFootprintRules(const Footprint& footprint,
                                                  const RulePolicy& policy);
