#include "check/footprint_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "library/pad_geometry.h"
#include "library/side_geometry.h"

namespace {

// Lengths equal to a threshold within this (a fraction of a nanometre) meet
// it: a file's nanometres and millimetres do not convert exactly.
constexpr double EPSILON = 1e-9;
// A side of non-zero style is drawn as this many straight pieces, as Plot
// draws it.
constexpr int ARC_SEGMENTS = 18;
// An outline covering more grid cells than this is compared with every
// other one instead.
constexpr long MAX_CELLS_PER_ITEM = 4096;

struct Context {
  const Footprint& footprint;
  const RulePolicy& policy;
  std::vector<FootprintFinding>& findings;
  bool metric;
};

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

const char* layerName(int slot) {
  return slot == SLOT_TOP_PAD ? "Top" : slot == SLOT_INNER_PAD ? "Inner" : "Bottom";
}

// A uniform grid over outlines' bounding boxes, for finding the neighbours
// of an outline without looking at every other.
class OutlineGrid {
 public:
  OutlineGrid(const std::vector<Outline>& outlines, double reach) : outlines_(outlines) {
    std::vector<double> sizes;
    sizes.reserve(outlines.size());
    for (const Outline& o : outlines) {
      sizes.push_back(std::max(o.maxX - o.minX, o.maxY - o.minY));
    }
    double typical = 0;
    if (!sizes.empty()) {
      std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
      typical = sizes[sizes.size() / 2];
    }
    cell_ = std::max(typical + reach, 1e-4);
    for (size_t i = 0; i < outlines.size(); ++i) {
      const Outline& o = outlines[i];
      long x0, y0, x1, y1;
      if (!cellsOf(o.minX, o.minY, o.maxX, o.maxY, x0, y0, x1, y1)) {
        big_.push_back(i);
        continue;
      }
      for (long x = x0; x <= x1; ++x) {
        for (long y = y0; y <= y1; ++y) cells_[key(x, y)].push_back(i);
      }
    }
  }

  // Calls visit(j) once for every outline whose box comes within `reach` of
  // the box, and for every outline too large for the grid.
  template <typename Visit>
  void near(double minX, double minY, double maxX, double maxY, double reach,
            std::vector<size_t>& stamp, size_t mark, Visit visit) const {
    for (size_t j : big_) {
      if (stamp[j] != mark) {
        stamp[j] = mark;
        visit(j);
      }
    }
    long x0, y0, x1, y1;
    if (!cellsOf(minX - reach, minY - reach, maxX + reach, maxY + reach, x0, y0, x1, y1)) {
      for (size_t j = 0; j < outlines_.size(); ++j) {
        if (stamp[j] != mark) {
          stamp[j] = mark;
          visit(j);
        }
      }
      return;
    }
    for (long x = x0; x <= x1; ++x) {
      for (long y = y0; y <= y1; ++y) {
        auto found = cells_.find(key(x, y));
        if (found == cells_.end()) continue;
        for (size_t j : found->second) {
          if (stamp[j] != mark) {
            stamp[j] = mark;
            visit(j);
          }
        }
      }
    }
  }

 private:
  bool cellsOf(double minX, double minY, double maxX, double maxY, long& x0, long& y0, long& x1,
               long& y1) const {
    const double limit = 1e9;
    const double a = std::floor(minX / cell_), b = std::floor(minY / cell_);
    const double c = std::floor(maxX / cell_), d = std::floor(maxY / cell_);
    if (!(std::fabs(a) < limit && std::fabs(b) < limit && std::fabs(c) < limit &&
          std::fabs(d) < limit)) {
      return false;
    }
    x0 = static_cast<long>(a);
    y0 = static_cast<long>(b);
    x1 = static_cast<long>(c);
    y1 = static_cast<long>(d);
    return (x1 - x0 + 1) * (y1 - y0 + 1) <= MAX_CELLS_PER_ITEM;
  }
  static long long key(long x, long y) {
    return static_cast<long long>(x) * 2147483647LL + static_cast<long long>(y);
  }

  const std::vector<Outline>& outlines_;
  double cell_ = 1;
  std::unordered_map<long long, std::vector<size_t>> cells_;
  std::vector<size_t> big_;
};

// F001: copper of two pins on one layer. Pins of the same (non-empty) name
// are one connection by intent and are not compared.
void copperClearance(Context& c) {
  const Footprint& f = c.footprint;
  const double clearance = c.policy.value(THRESHOLD_CLEARANCE);
  for (int slot : {SLOT_TOP_PAD, SLOT_INNER_PAD, SLOT_BOTTOM_PAD}) {
    std::vector<Outline> outlines;
    std::vector<size_t> pinOf;
    for (size_t i = 0; i < f.pins.size(); ++i) {
      const Pin& pin = f.pins[i];
      Outline outline;
      if (!padOutline(pin.pads[slot], pin.x, pin.y, pin.angle, outline)) continue;
      outlines.push_back(outline);
      pinOf.push_back(i);
    }
    if (outlines.size() < 2) continue;
    OutlineGrid grid(outlines, clearance);
    std::vector<size_t> stamp(outlines.size(), SIZE_MAX);
    struct Close {
      size_t i, j;
      double gap;
    };
    std::vector<Close> close;
    for (size_t i = 0; i < outlines.size(); ++i) {
      const Outline& a = outlines[i];
      grid.near(a.minX, a.minY, a.maxX, a.maxY, clearance, stamp, i, [&](size_t j) {
        if (j <= i) return;
        const Pin& p = f.pins[pinOf[i]];
        const Pin& q = f.pins[pinOf[j]];
        if (!p.name.empty() && p.name == q.name) return;
        const double gap = outlineGap(a, outlines[j]);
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
    QuarterEllipse arc;
    if (!quarterEllipseOf(x1, y1, x2, y2, style, arc)) {
      visit(x1, y1, x2, y2);
      return;
    }
    const double step = arc.sweepDegrees < 0 ? -5.0 : 5.0;
    double fromX = x1, fromY = y1;
    for (int k = 1; k < ARC_SEGMENTS; ++k) {
      const double a = (arc.startDegrees + k * step) * DEG_TO_RAD;
      const double toX = arc.cx + arc.rx * std::cos(a), toY = arc.cy + arc.ry * std::sin(a);
      visit(fromX, fromY, toX, toY);
      fromX = toX;
      fromY = toY;
    }
    visit(fromX, fromY, x2, y2);
  };
  double x = line.x, y = line.y;
  if (line.corners.empty()) visit(x, y, x, y);
  for (const Corner& corner : line.corners) {
    side(x, y, corner.x, corner.y, corner.sideStyle);
    x = corner.x;
    y = corner.y;
  }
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
    const Pin& pin = f.pins[i];
    Outline outline;
    if (padOutline(pin.pads[SLOT_TOP_MASK], pin.x, pin.y, pin.angle, outline) ||
        padOutline(pin.pads[SLOT_TOP_PAD], pin.x, pin.y, pin.angle, outline)) {
      outlines.push_back(outline);
      pinOf.push_back(i);
    }
  }
  if (outlines.empty()) return;
  OutlineGrid grid(outlines, clearance);
  std::vector<size_t> stamp(outlines.size(), SIZE_MAX);
  // The least gap of each outline to each opening it comes near.
  std::vector<double> least(outlines.size());
  std::vector<size_t> near;
  size_t mark = 0;
  for (size_t l = 0; l < f.polylines.size(); ++l) {
    const Polyline& line = f.polylines[l];
    near.clear();
    forEachPiece(line, [&](double x1, double y1, double x2, double y2) {
      const Outline stroke = strokeOutline(x1, y1, x2, y2, line.width);
      grid.near(stroke.minX, stroke.minY, stroke.maxX, stroke.maxY, clearance, stamp, mark++,
                [&](size_t j) {
                  const double gap = outlineGap(stroke, outlines[j]);
                  if (!(gap < clearance - EPSILON)) return;
                  if (std::find(near.begin(), near.end(), j) == near.end()) {
                    near.push_back(j);
                    least[j] = gap;
                  } else {
                    least[j] = std::min(least[j], gap);
                  }
                });
    });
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
  const double dx1 = pad.minX - opening.minX, dx2 = opening.maxX - pad.maxX;
  const double dy1 = pad.minY - opening.minY, dy2 = opening.maxY - pad.maxY;
  least = std::min(std::min(dx1, dx2), std::min(dy1, dy2));
  most = std::max(std::max(dx1, dx2), std::max(dy1, dy2));
}

// F003 and F004: each side's mask and paste opening against its pad.
void openings(Context& c, const Pin& pin) {
  const double maskMargin = c.policy.value(THRESHOLD_MASK_MARGIN);
  const double pasteMargin = c.policy.value(THRESHOLD_PASTE_MARGIN);
  const int sides[2][3] = {{SLOT_TOP_PAD, SLOT_TOP_MASK, SLOT_TOP_PASTE},
                           {SLOT_BOTTOM_PAD, SLOT_BOTTOM_MASK, SLOT_BOTTOM_PASTE}};
  for (const auto& side : sides) {
    Outline pad, mask, paste;
    if (!padOutline(pin.pads[side[0]], pin.x, pin.y, pin.angle, pad)) continue;
    double least, most;
    if (padOutline(pin.pads[side[1]], pin.x, pin.y, pin.angle, mask)) {
      margins(mask, pad, least, most);
      if (least < maskMargin - EPSILON) {
        report(c, RuleId::MaskSmallerThanPad,
               pinName(pin) + ": " + slotName(side[1]) + " " +
                   (least < -EPSILON ? "smaller than its pad by " + length(c, -least)
                                     : "only " + length(c, least) + " wider than its pad") +
                   " (least margin " + length(c, maskMargin) + ") at " + point(c, pin.x, pin.y));
      }
    }
    if (padOutline(pin.pads[side[2]], pin.x, pin.y, pin.angle, paste)) {
      margins(paste, pad, least, most);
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
void rings(Context& c, const Pin& pin) {
  if (!(pin.holeDiameter > 0)) return;
  const double minimum = c.policy.value(THRESHOLD_ANNULAR_RING);
  for (int slot : {SLOT_TOP_PAD, SLOT_INNER_PAD, SLOT_BOTTOM_PAD}) {
    Outline pad;
    if (!padOutline(pin.pads[slot], pin.x, pin.y, pin.angle, pad)) continue;
    const double half = std::min(pad.maxX - pad.minX, pad.maxY - pad.minY) / 2;
    const double ring = half - pin.holeDiameter / 2;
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

void zeroSize(Context& c, const Pin& pin) {
  for (int slot = 0; slot < PAD_SLOT_COUNT; ++slot) {
    const Pad& pad = pin.pads[slot];
    if (pad.shape == SHAPE_NONE || pad.shape > SHAPE_OCTAGON) continue;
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

bool outside(const Box& box, double minX, double minY, double maxX, double maxY, double margin) {
  return minX < box.minX - margin - EPSILON || minY < box.minY - margin - EPSILON ||
         maxX > box.maxX + margin + EPSILON || maxY > box.maxY + margin + EPSILON;
}

// F007: pads and silk outlines against the select rectangle.
void outsideSelection(Context& c) {
  const Footprint& f = c.footprint;
  const Box box{std::min(f.selRect[0], f.selRect[2]), std::min(f.selRect[1], f.selRect[3]),
                std::max(f.selRect[0], f.selRect[2]), std::max(f.selRect[1], f.selRect[3])};
  const double margin = c.policy.value(THRESHOLD_SELECTION_MARGIN);
  for (const Pin& pin : f.pins) {
    for (int slot : {SLOT_TOP_PAD, SLOT_INNER_PAD, SLOT_BOTTOM_PAD}) {
      Outline pad;
      if (!padOutline(pin.pads[slot], pin.x, pin.y, pin.angle, pad)) continue;
      if (outside(box, pad.minX, pad.minY, pad.maxX, pad.maxY, margin)) {
        report(c, RuleId::OutsideSelection,
               pinName(pin) + ": " + slotName(slot) + " reaches outside the select rectangle at " +
                   point(c, pin.x, pin.y));
        break;
      }
    }
  }
  for (size_t l = 0; l < f.polylines.size(); ++l) {
    const Polyline& line = f.polylines[l];
    bool out = false;
    forEachPiece(line, [&](double x1, double y1, double x2, double y2) {
      const Outline stroke = strokeOutline(x1, y1, x2, y2, line.width);
      if (outside(box, stroke.minX, stroke.minY, stroke.maxX, stroke.maxY, margin)) out = true;
    });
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
  for (const Pin& pin : f.pins) names.push_back(&pin.name);
  std::sort(names.begin(), names.end(),
            [](const std::string* a, const std::string* b) { return *a < *b; });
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
  Context c{footprint, policy, findings, footprint.units == UNITS_NM};
  if (policy.on(RuleId::CopperClearance)) copperClearance(c);
  if (policy.on(RuleId::SilkOverCopper)) silkOverCopper(c);
  for (const Pin& pin : footprint.pins) {
    if (policy.on(RuleId::MaskSmallerThanPad) || policy.on(RuleId::PasteLargerThanPad)) {
      openings(c, pin);
    }
    if (policy.on(RuleId::AnnularRing) || policy.on(RuleId::HoleFillsPad)) rings(c, pin);
    if (policy.on(RuleId::ZeroSizePad)) zeroSize(c, pin);
  }
  if (policy.on(RuleId::OutsideSelection)) outsideSelection(c);
  if (!footprint.pins.empty()) {
    if (footprint.polylines.empty()) report(c, RuleId::NoSilkOutline, "pins but no outline");
    if (footprint.refHeight == 0) report(c, RuleId::NoReferenceText, "pins but no reference text");
  }
  if (policy.on(RuleId::SmallText) || policy.on(RuleId::ThinPen)) textsAndPens(c);
  if (policy.on(RuleId::RepeatedPinName)) repeatedNames(c);
  std::stable_sort(findings.begin(), findings.end(),
                   [](const FootprintFinding& a, const FootprintFinding& b) {
                     return static_cast<int>(a.rule) < static_cast<int>(b.rule);
                   });
  return findings;
}
