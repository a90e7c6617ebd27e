/*
 * Runs the enabled design rules over one footprint and returns their findings as text.
 * checkFootprintRules first works out the pad outlines and, when needed, the pieces of the
 * polylines, and keeps them in a Context that the rule functions read and report into. Rules that
 * compare outlines with each other go through SweepIndex to limit the pairs, while the others walk
 * the pins, texts or polylines directly. Lengths are in inches throughout and are converted only
 * when a message is written. A final stable sort by rule keeps the order in which each rule
 * reported.
 */
#include "check/footprint_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "library/pad_geometry.h"
#include "library/side_geometry.h"

namespace {

// Lengths equal to a threshold within this (a fraction of a nanometre) meet
// it: a file's nanometres and millimetres do not convert exactly.
constexpr double EPSILON = 1e-9;

// Holds references to the caller's footprint and policy and to the findings list, so it must not
// outlive the check that builds it. pads has one entry per pin, while pieces stays empty unless a
// rule that reads it is on.
struct Context {
  const Footprint& footprint;
  const RulePolicy& policy;
  std::vector<FootprintFinding>& findings;
  bool metric;
  // Each polyline's pieces as Plot draws them, pen wide, when a rule needs
  // them: worked out once for all.
  std::vector<std::vector<Outline>> pieces;
  // Each pin's pad outlines, slot by slot, worked out once; bit s of
  // `held` tells that slot s has one.
  struct PinOutlines {
    unsigned held = 0;
    Outline slot[PAD_SLOT_COUNT];
  };
  std::vector<PinOutlines> pads;

  // Returns null when the slot has no outline, so callers must test the result. The shift binds
  // tighter than the &, so this reads bit `slot` of held.
  const Outline* pad(size_t pin, int slot) const {
    return (pads[pin].held >> slot & 1u) ? &pads[pin].slot[slot] : nullptr;
  }
};

// Takes inches whatever the footprint's units: 0.008 is written as "8 mil", or as "0.2032 mm" when
// metric.
std::string length(const Context& c, double inches) {
  char text[48];
  if (c.metric) {
    snprintf(text, sizeof text, "%.4g mm", inches * 25.4);
  } else {
    snprintf(text, sizeof text, "%.4g mil", inches * 1000);
  }
  return text;
}

std::string point(const Context& c, double x, double y) {
  char text[96];
  const double factor = c.metric ? 25.4 : 1000;
  snprintf(text, sizeof text, "(%.4g, %.4g) %s", x * factor, y * factor, c.metric ? "mm" : "mil");
  return text;
}

std::string pinName(const Pin& pin) { return "pin \"" + pin.name + "\""; }

// Tests the policy again, so a function that serves two rules can report either one without asking
// which of them is on.
void report(Context& c, RuleId rule, const std::string& message) {
  if (c.policy.on(rule)) c.findings.push_back({rule, message});
}

const char* slotName(int slot) {
  switch (slot) {
    case SLOT_TOP_PAD: return "top pad";
    case SLOT_TOP_MASK: return "top mask opening";
    case SLOT_TOP_PASTE: return "top paste opening";
    case SLOT_INNER_PAD: return "inner pad";
    case SLOT_BOTTOM_PAD: return "bottom pad";
    case SLOT_BOTTOM_MASK: return "bottom mask opening";
    case SLOT_BOTTOM_PASTE: return "bottom paste opening";
    default: return "pad";
  }
}

// Meant for the three copper slots only: whatever is neither the top nor the inner pad reads as
// "Bottom".
const char* layerName(int slot) {
  return slot == SLOT_TOP_PAD ? "Top" : slot == SLOT_INNER_PAD ? "Inner" : "Bottom";
}

// Outlines sorted along the axis they spread most on, for finding the
// neighbours of a box by a sweep: only the outlines whose extent along that
// axis meets the box's are looked at, never every pair.
class SweepIndex {
 public:
  // Keeps a pointer to the outlines, not a copy, so the vector must outlive the index and stay
  // unchanged while near() is used.
  void build(const std::vector<Outline>& outlines) {
    outlines_ = &outlines;
    double lowX = INFINITY, highX = -INFINITY, lowY = INFINITY, highY = -INFINITY;
    for (const Outline& o : outlines) {
      lowX = std::min(lowX, o.minX);
      highX = std::max(highX, o.maxX);
      lowY = std::min(lowY, o.minY);
      highY = std::max(highY, o.maxY);
    }
    // Sorting along the longer spread leaves fewer outlines overlapping a box on that axis. A
    // single row of pads along y, for example, would all share one x range and gain nothing from a
    // sort on x. Equal spreads use x.
    alongX_ = !(highY - lowY > highX - lowX);
    order_.resize(outlines.size());
    widest_ = 0;
    for (size_t i = 0; i < outlines.size(); ++i) {
      order_[i] = {low(outlines[i]), i};
      // The widest extent along the sort axis tells near() how far back it has to start.
      widest_ = std::max(widest_, high(outlines[i]) - low(outlines[i]));
    }
    std::sort(order_.begin(), order_.end());
  }

  // Calls visit(j) for every outline whose box comes within `reach` of the
  // box; returns false from visit to stop.
  template <typename Visit>
  void near(const Outline& box, double reach, Visit visit) const {
    const std::vector<Outline>& outlines = *outlines_;
    // The order is by low edge, but an outline that starts well before the box may still reach it,
    // so the start moves back by the widest extent. With a box from 1.0, a reach of 0.008 and a
    // widest extent of 0.06, the search starts at 0.932. An outline from 0.935 to 0.995 is then
    // found, as it must be, since it ends past 0.992.
    const double from = low(box) - reach - widest_, to = high(box) + reach;
    // Index 0 is the smallest second member, so entries whose low edge equals `from` are not
    // skipped.
    auto first = std::lower_bound(order_.begin(), order_.end(),
                                  std::pair<double, size_t>(from, 0));
    for (auto at = first; at != order_.end() && at->first <= to; ++at) {
      const Outline& o = outlines[at->second];
      // The sweep bounds only the low edge on one axis. This tests the other axis too, and drops
      // outlines that end before the box's reach begins.
      if (o.maxX < box.minX - reach || o.minX > box.maxX + reach || o.maxY < box.minY - reach ||
          o.minY > box.maxY + reach) {
        continue;
      }
      visit(at->second);
    }
  }

 private:
  double low(const Outline& o) const { return alongX_ ? o.minX : o.minY; }
  double high(const Outline& o) const { return alongX_ ? o.maxX : o.maxY; }

  const std::vector<Outline>* outlines_ = nullptr;
  std::vector<std::pair<double, size_t>> order_;
  bool alongX_ = true;
  double widest_ = 0;
};

// F001: copper of two pins on one layer. Pins of the same (non-empty) name
// are one connection by intent and are not compared.
void copperClearance(Context& c) {
  const Footprint& f = c.footprint;
  const double clearance = c.policy.value(THRESHOLD_CLEARANCE);
  for (int slot : {SLOT_TOP_PAD, SLOT_INNER_PAD, SLOT_BOTTOM_PAD}) {
    std::vector<Outline> outlines;
    // Pins without copper in this slot are left out, so positions in outlines differ from pin
    // numbers. pinOf leads back to the pin and must grow in step with outlines.
    std::vector<size_t> pinOf;
    for (size_t i = 0; i < f.pins.size(); ++i) {
      const Outline* outline = c.pad(i, slot);
      if (!outline) continue;
      outlines.push_back(*outline);
      pinOf.push_back(i);
    }
    if (outlines.size() < 2) continue;
    SweepIndex index;
    index.build(outlines);
    struct Close {
      size_t i, j;
      double gap;
    };
    std::vector<Close> close;
    for (size_t i = 0; i < outlines.size(); ++i) {
      const Outline& a = outlines[i];
      index.near(a, clearance, [&](size_t j) {
        // The index finds each pair from both sides, and each outline finds itself. Keeping only j
        // above i leaves every pair once.
        if (j <= i) return;
        const Pin& p = f.pins[pinOf[i]];
        const Pin& q = f.pins[pinOf[j]];
        if (!p.name.empty() && p.name == q.name) return;
        const double gap = outlineGap(a, outlines[j]);
        // The second test keeps touching copper as a finding even when the clearance is set to 0.
        // With a clearance of 0.008, a gap of 0.0075 is kept, while 0.0079999995 counts as meeting
        // it.
        if (gap < clearance - EPSILON || gap <= EPSILON) close.push_back({i, j, gap});
      });
    }
    // In pin order, whatever order the grid found them in.
    std::sort(close.begin(), close.end(), [](const Close& a, const Close& b) {
      return a.i != b.i ? a.i < b.i : a.j < b.j;
    });
    for (const Close& pair : close) {
      {
        const Pin& p = f.pins[pinOf[pair.i]];
        const Pin& q = f.pins[pinOf[pair.j]];
        const double gap = pair.gap;
        // Touching copper is reported without a distance, since its gap is zero, negative or
        // within rounding of zero.
        if (gap <= EPSILON) {
          report(c, RuleId::CopperClearance,
                 pinName(p) + " and " + pinName(q) + " copper touch or overlap on " +
                     layerName(slot) + " at " + point(c, p.x, p.y));
        } else if (gap < clearance - EPSILON) {
          report(c, RuleId::CopperClearance,
                 pinName(p) + " and " + pinName(q) + " copper " + length(c, gap) +
                     " apart on " + layerName(slot) + ", below the clearance " +
                     length(c, clearance) + ", at " + point(c, p.x, p.y));
        }
      }
    }
  }
}

// Calls visit(x1, y1, x2, y2) for every straight piece Plot draws the
// polyline with.
template <typename Visit>
void forEachPiece(const Polyline& line, Visit visit) {
  auto side = [&visit](double x1, double y1, double x2, double y2, uint32_t style) {
    forEachSidePiece(x1, y1, x2, y2, style, visit);
  };
  double x = line.x, y = line.y;
  // A polyline without corners still gives one piece of no length, a dot as wide as the pen, so
  // the rules do not overlook it.
  if (line.corners.empty()) visit(x, y, x, y);
  for (const Corner& corner : line.corners) {
    side(x, y, corner.x, corner.y, corner.sideStyle);
    x = corner.x;
    y = corner.y;
  }
  // The closing side runs from the last corner back to the start and has a style of its own.
  if (line.closed != 0) side(x, y, line.x, line.y, line.closeStyle);
}

// F002: a silk outline over the top side's exposed copper: the top mask
// opening, or the top pad of a pin without one.
void silkOverCopper(Context& c) {
  const Footprint& f = c.footprint;
  if (f.polylines.empty()) return;
  const double clearance = c.policy.value(THRESHOLD_SILK_CLEARANCE);
  std::vector<Outline> outlines;
  std::vector<size_t> pinOf;
  for (size_t i = 0; i < f.pins.size(); ++i) {
    const Outline* outline = c.pad(i, SLOT_TOP_MASK);
    if (!outline) outline = c.pad(i, SLOT_TOP_PAD);
    if (outline) {
      outlines.push_back(*outline);
      pinOf.push_back(i);
    }
  }
  if (outlines.empty()) return;
  SweepIndex index;
  index.build(outlines);
  // The least gap of each outline to each opening it comes near.
  std::vector<double> least(outlines.size());
  // Positions of the openings that the current polyline comes too close to. least[j] has a meaning
  // only while j is listed here, so clearing this list for each polyline is enough and least needs
  // no reset.
  std::vector<size_t> near;
  for (size_t l = 0; l < f.polylines.size(); ++l) {
    near.clear();
    for (const Outline& stroke : c.pieces[l]) {
      index.near(stroke, clearance, [&](size_t j) {
        const double gap = outlineGap(stroke, outlines[j]);
        if (!(gap < clearance - EPSILON)) return;
        // One polyline can meet the same opening with several pieces. The first sets the gap and
        // later ones only lower it, which gives one finding per outline and pin.
        if (std::find(near.begin(), near.end(), j) == near.end()) {
          near.push_back(j);
          least[j] = gap;
        } else {
          least[j] = std::min(least[j], gap);
        }
      });
    }
    // Pieces meet the openings in any order, so sorting puts the findings back in pin order.
    std::sort(near.begin(), near.end());
    for (size_t j : near) {
      const Pin& pin = f.pins[pinOf[j]];
      const double gap = least[j];
      report(c, RuleId::SilkOverCopper,
             "outline " + std::to_string(l + 1) +
                 (gap < -EPSILON ? " lies over the exposed copper of "
                                 : " comes within " + length(c, gap) + " of ") +
                 pinName(pin) + " at " + point(c, pin.x, pin.y));
    }
  }
}

// The smallest and largest margin of `opening` round `pad`, side by side
// (their sizes along x and y, halved).
void margins(const Outline& opening, const Outline& pad, double& least, double& most) {
  // Each margin is positive where the opening extends past the pad and negative where it falls
  // short. For a pad from -0.030 to 0.030 and an opening from -0.033 to 0.035, the two along x are
  // 0.003 and 0.005, so an opening that is off centre shows up as well as one of the wrong size.
  // Only the bounding boxes are compared, not the shapes inside them.
  const double dx1 = pad.minX - opening.minX, dx2 = opening.maxX - pad.maxX;
  const double dy1 = pad.minY - opening.minY, dy2 = opening.maxY - pad.maxY;
  least = std::min(std::min(dx1, dx2), std::min(dy1, dy2));
  most = std::max(std::max(dx1, dx2), std::max(dy1, dy2));
}

// F003 and F004: each side's mask and paste opening against its pad.
void openings(Context& c, size_t index) {
  const Pin& pin = c.footprint.pins[index];
  const double maskMargin = c.policy.value(THRESHOLD_MASK_MARGIN);
  const double pasteMargin = c.policy.value(THRESHOLD_PASTE_MARGIN);
  const int sides[2][3] = {{SLOT_TOP_PAD, SLOT_TOP_MASK, SLOT_TOP_PASTE},
                           {SLOT_BOTTOM_PAD, SLOT_BOTTOM_MASK, SLOT_BOTTOM_PASTE}};
  // A side without a pad is skipped, since its openings have nothing to be measured against.
  for (const auto& side : sides) {
    const Outline* pad = c.pad(index, side[0]);
    if (!pad) continue;
    double least, most;
    if (const Outline* mask = c.pad(index, side[1])) {
      margins(*mask, *pad, least, most);
      // The mask is judged by its least margin, because one tight side is enough for a finding. A
      // negative margin means that the opening is smaller than the pad there, and the message
      // gives the size of the shortfall.
      if (least < maskMargin - EPSILON) {
        report(c, RuleId::MaskSmallerThanPad,
               pinName(pin) + ": " + slotName(side[1]) + " " +
                   (least < -EPSILON ? "smaller than its pad by " + length(c, -least)
                                     : "only " + length(c, least) + " wider than its pad") +
                   " (least margin " + length(c, maskMargin) + ") at " + point(c, pin.x, pin.y));
      }
    }
    if (const Outline* paste = c.pad(index, side[2])) {
      margins(*paste, *pad, least, most);
      // Paste is judged the other way round, by its largest margin: one side that reaches too far
      // is enough.
      if (most > pasteMargin + EPSILON) {
        report(c, RuleId::PasteLargerThanPad,
               pinName(pin) + ": " + slotName(side[2]) + " larger than its pad by " +
                   length(c, most) + " (most " + length(c, pasteMargin) + ") at " +
                   point(c, pin.x, pin.y));
      }
    }
  }
}

// F005 and F006: the copper round a hole, on every copper layer the pin has.
void rings(Context& c, size_t index) {
  const Pin& pin = c.footprint.pins[index];
  // Pins without a hole have no ring to measure.
  if (!(pin.holeDiameter > 0)) return;
  const double minimum = c.policy.value(THRESHOLD_ANNULAR_RING);
  for (int slot : {SLOT_TOP_PAD, SLOT_INNER_PAD, SLOT_BOTTOM_PAD}) {
    const Outline* pad = c.pad(index, slot);
    if (!pad) continue;
    // The shorter side of the pad's box decides, as the ring is thinnest there. A pad of 0.060 by
    // 0.100 with a hole of 0.040 gives 0.030 - 0.020, a ring of 0.010. The hole is taken to be at
    // the middle of the pad.
    const double half = std::min(pad->maxX - pad->minX, pad->maxY - pad->minY) / 2;
    const double ring = half - pin.holeDiameter / 2;
    // A ring of nothing or less is a hole that fills the pad. The two rules exclude each other, so
    // a layer gives at most one of these findings.
    if (ring <= EPSILON) {
      report(c, RuleId::HoleFillsPad,
             pinName(pin) + ": hole " + length(c, pin.holeDiameter) + " as large as its " +
                 slotName(slot) + " at " + point(c, pin.x, pin.y));
    } else if (ring < minimum - EPSILON) {
      report(c, RuleId::AnnularRing,
             pinName(pin) + ": ring of " + length(c, ring) + " round the hole on " +
                 layerName(slot) + ", below " + length(c, minimum) + " at " +
                 point(c, pin.x, pin.y));
    }
  }
}

// Reads the stored pad sizes instead of the outlines, so it does not depend on whether an outline
// could be made for the slot.
void zeroSize(Context& c, const Pin& pin) {
  for (int slot = 0; slot < PAD_SLOT_COUNT; ++slot) {
    const Pad& pad = pin.pads[slot];
    if (pad.shape == SHAPE_NONE || pad.shape > SHAPE_OCTAGON) continue;
    // These three shapes are sized by width alone. For the others a zero sum of len1 and len2 also
    // means no size, while one of the two may be zero.
    const bool round = pad.shape == SHAPE_ROUND || pad.shape == SHAPE_SQUARE ||
                       pad.shape == SHAPE_OCTAGON;
    if (pad.width == 0 || (!round && pad.len1 + pad.len2 == 0)) {
      report(c, RuleId::ZeroSizePad,
             pinName(pin) + ": " + slotName(slot) + " of no size at " + point(c, pin.x, pin.y));
    }
  }
}

struct Box {
  double minX, minY, maxX, maxY;
};

// True when the extent passes the box by more than the margin on at least one side. With a left
// edge at -0.100 and a margin of 0.010, a pad that reaches -0.110 is still inside and one that
// reaches -0.111 is not.
bool outside(const Box& box, double minX, double minY, double maxX, double maxY, double margin) {
  return minX < box.minX - margin - EPSILON || minY < box.minY - margin - EPSILON ||
         maxX > box.maxX + margin + EPSILON || maxY > box.maxY + margin + EPSILON;
}

// F007: pads against the select rectangle, and silk outlines too when their
// margin is set (a pin-1 mark or a polarity sign past the footprint's extent
// is common and meant).
void outsideSelection(Context& c) {
  const Footprint& f = c.footprint;
  // The rectangle's two corners may be stored in either order, so they are sorted before anything
  // is compared with them.
  const Box box{std::min(f.selRect[0], f.selRect[2]), std::min(f.selRect[1], f.selRect[3]),
                std::max(f.selRect[0], f.selRect[2]), std::max(f.selRect[1], f.selRect[3])};
  const double margin = c.policy.value(THRESHOLD_SELECTION_MARGIN);
  for (size_t i = 0; i < f.pins.size(); ++i) {
    const Pin& pin = f.pins[i];
    for (int slot : {SLOT_TOP_PAD, SLOT_INNER_PAD, SLOT_BOTTOM_PAD}) {
      const Outline* pad = c.pad(i, slot);
      if (!pad) continue;
      if (outside(box, pad->minX, pad->minY, pad->maxX, pad->maxY, margin)) {
        report(c, RuleId::OutsideSelection,
               pinName(pin) + ": " + slotName(slot) + " reaches outside the select rectangle at " +
                   point(c, pin.x, pin.y));
        // One finding per pin is enough, so the first copper layer that reaches outside ends the
        // search.
        break;
      }
    }
  }
  const double outlineMargin = c.policy.value(THRESHOLD_OUTLINE_SELECTION_MARGIN);
  // A negative margin switches the outline part off. Zero keeps it on and allows no overhang.
  if (outlineMargin < 0) return;
  for (size_t l = 0; l < f.polylines.size(); ++l) {
    const Polyline& line = f.polylines[l];
    bool out = false;
    for (const Outline& stroke : c.pieces[l]) {
      if (outside(box, stroke.minX, stroke.minY, stroke.maxX, stroke.maxY, outlineMargin)) {
        out = true;
      }
    }
    if (out) {
      report(c, RuleId::OutsideSelection,
             "outline " + std::to_string(l + 1) + " reaches outside the select rectangle at " +
                 point(c, line.x, line.y));
    }
  }
}

// F011 and F012: text heights and pens, outline pens.
void textsAndPens(Context& c) {
  const Footprint& f = c.footprint;
  const double height = c.policy.value(THRESHOLD_TEXT_HEIGHT);
  const double pen = c.policy.value(THRESHOLD_PEN_WIDTH);
  // Tests height and pen separately, so one text can give two findings. The sign of the height is
  // dropped before it is compared and printed.
  auto text = [&](const std::string& what, double h, double w, double x, double y) {
    if (std::fabs(h) < height - EPSILON) {
      report(c, RuleId::SmallText,
             what + " " + length(c, std::fabs(h)) + " high, below " + length(c, height) +
                 " at " + point(c, x, y));
    }
    if (w < pen - EPSILON) {
      report(c, RuleId::ThinPen,
             what + " pen " + length(c, w) + ", below " + length(c, pen) + " at " +
                 point(c, x, y));
    }
  };
  // A height of 0 stands for no reference text. It is skipped here and left to the NoReferenceText
  // rule, so it is not reported as small too.
  if (f.refHeight != 0) text("reference text", f.refHeight, f.refWidth, f.refX, f.refY);
  if ((f.flags & FP_VALUE_TEXT) && f.valueHeight != 0) {
    text("value text", f.valueHeight, f.valueWidth, f.valueX, f.valueY);
  }
  for (size_t i = 0; i < f.texts.size(); ++i) {
    const FootprintText& t = f.texts[i];
    text("text " + std::to_string(i + 1), t.height, t.strokeWidth, t.x, t.y);
  }
  for (size_t l = 0; l < f.polylines.size(); ++l) {
    const Polyline& line = f.polylines[l];
    if (line.width < pen - EPSILON) {
      report(c, RuleId::ThinPen,
             "outline " + std::to_string(l + 1) + " pen " + length(c, line.width) + ", below " +
                 length(c, pen) + " at " + point(c, line.x, line.y));
    }
  }
}

// F013: names used by more than one pin, by sorting.
void repeatedNames(Context& c) {
  const Footprint& f = c.footprint;
  std::vector<const std::string*> names;
  names.reserve(f.pins.size());
  // Sorts pointers to avoid copying the names. They point into the footprint's pins, which stay
  // unchanged during the check.
  for (const Pin& pin : f.pins) names.push_back(&pin.name);
  std::sort(names.begin(), names.end(),
            [](const std::string* a, const std::string* b) { return *a < *b; });
  // Equal names are now neighbours, and each pass takes one run of them: for A, A, B the first run
  // has j - i = 2 and is reported, the second has 1 and is not. Empty names form a run like any
  // other, so several unnamed pins are reported together.
  for (size_t i = 0; i < names.size();) {
    size_t j = i + 1;
    while (j < names.size() && *names[j] == *names[i]) ++j;
    if (j - i > 1) {
      report(c, RuleId::RepeatedPinName,
             "pin name \"" + *names[i] + "\" used by " + std::to_string(j - i) + " pins");
    }
    i = j;
  }
}

}  // namespace

std::vector<FootprintFinding> checkFootprintRules(const Footprint& footprint,
                                                  const RulePolicy& policy) {
  std::vector<FootprintFinding> findings;
  Context c{footprint, policy, findings, footprint.units == UNITS_NM, {}, {}};
  c.pads.resize(footprint.pins.size());
  for (size_t i = 0; i < footprint.pins.size(); ++i) {
    const Pin& pin = footprint.pins[i];
    for (int slot = 0; slot < PAD_SLOT_COUNT; ++slot) {
      // The bit in held is set only once padOutline succeeds. A slot that is absent or gives no
      // outline stays clear, and pad() returns null for it.
      if (!pin.pads.holds(slot)) continue;
      if (padOutline(pin.pads[slot], pin.x, pin.y, pin.angle, c.pads[i].slot[slot])) {
        c.pads[i].held |= 1u << slot;
      }
    }
  }
  // silkOverCopper and outsideSelection index pieces by polyline, so both rules have to appear in
  // this condition. With either left out, that rule alone would read past the end of an empty
  // vector.
  if (policy.on(RuleId::SilkOverCopper) || policy.on(RuleId::OutsideSelection)) {
    c.pieces.resize(footprint.polylines.size());
    for (size_t l = 0; l < footprint.polylines.size(); ++l) {
      const Polyline& line = footprint.polylines[l];
      forEachPiece(line, [&](double x1, double y1, double x2, double y2) {
        c.pieces[l].push_back(strokeOutline(x1, y1, x2, y2, line.width));
      });
    }
  }
  if (policy.on(RuleId::CopperClearance)) copperClearance(c);
  if (policy.on(RuleId::SilkOverCopper)) silkOverCopper(c);
  for (size_t i = 0; i < footprint.pins.size(); ++i) {
    // openings() and rings() each serve two rules and run when either is on; report() drops what
    // belongs to the one that is off.
    if (policy.on(RuleId::MaskSmallerThanPad) || policy.on(RuleId::PasteLargerThanPad)) {
      openings(c, i);
    }
    if (policy.on(RuleId::AnnularRing) || policy.on(RuleId::HoleFillsPad)) rings(c, i);
    if (policy.on(RuleId::ZeroSizePad)) zeroSize(c, footprint.pins[i]);
  }
  if (policy.on(RuleId::OutsideSelection)) outsideSelection(c);
  // A footprint without pins may lack an outline and a reference text without a finding. Neither
  // report needs a policy test here, since report() makes it.
  if (!footprint.pins.empty()) {
    if (footprint.polylines.empty()) report(c, RuleId::NoSilkOutline, "pins but no outline");
    if (footprint.refHeight == 0) report(c, RuleId::NoReferenceText, "pins but no reference text");
  }
  if (policy.on(RuleId::SmallText) || policy.on(RuleId::ThinPen)) textsAndPens(c);
  if (policy.on(RuleId::RepeatedPinName)) repeatedNames(c);
  // The sort has to be stable: findings of one rule stay in the order they were made, by pin or by
  // outline, while the rules follow the order of their ids.
  std::stable_sort(findings.begin(), findings.end(),
                   [](const FootprintFinding& a, const FootprintFinding& b) {
                     return static_cast<int>(a.rule) < static_cast<int>(b.rule);
                   });
  return findings;
}
