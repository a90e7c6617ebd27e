#include "kicad/kicad_footprint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kicad/kicad_mapping.h"
#include "kicad/kicad_text.h"
#include "library/side_geometry.h"

namespace kicad {

namespace {

const double PI = std::acos(-1.0);
const double DEG_TO_RAD = PI / 180.0;

// The pen of the courtyard rectangle that stands for the selection rectangle.
constexpr double COURTYARD_WIDTH_MM = 0.05;
// Plot draws a glue spot of a smaller (or no) diameter at this size.
constexpr double MIN_GLUE_DIAMETER = 0.002;
constexpr double DEFAULT_GLUE_DIAMETER = 0.02;
// The chamfer, as a share of the side, that turns a square into the regular
// octagon of the same size across flats: (1 - 1/sqrt 2).
const double OCTAGON_CHAMFER_RATIO = 1.0 - std::sqrt(0.5);
// KiCad's inner copper layers, In1.Cu to In30.Cu: a pad on the inner layers
// is on all of them.
constexpr int INNER_COPPER_LAYERS = 30;

// KiCad keeps every length as a whole number of nanometres. Lengths that are
// compared here have been checked by Lengths below or are refused with the
// footprint; an unheld length compares as this marker.
constexpr long long UNHELD = -(1LL << 62);
long long nanometres(double inches) {
  long long value = 0;
  return toNanometres(inches, value) ? value : UNHELD;
}

// A margin is a difference of two held lengths, written to KiCad's
// resolution: 0.034 - 0.030 in of a mask gives 0.0508 mm.
std::string marginText(double inches) { return nanometreText(nanometres(inches)); }

// Every length the file gets passes through here: the first one KiCad
// cannot hold (not a number, or beyond 32-bit nanometres) is kept as the
// reason the footprint is refused.
struct Lengths {
  std::string item;     // what is being written, for the refusal ("pin \"1\"")
  std::string refusal;  // empty while every length is held

  std::string mm(double inches, const char* field) {
    long long value = 0;
    if (toNanometres(inches, value)) return nanometreText(value);
    if (refusal.empty()) {
      char text[160];
      if (std::isnan(inches)) {
        snprintf(text, sizeof text, " is not a number");
      } else {
        snprintf(text, sizeof text, " (%g mm) lies beyond what KiCad holds (+-%s mm)",
                 inches * INCH_TO_MM, nanometreText(MAX_NANOMETRES).c_str());
      }
      refusal = item + (item.empty() ? "" : " ") + field + text;
    }
    return "0";
  }
  std::string point(double x, double y, const char* field) {
    const std::string fieldX = std::string(field) + " x", fieldY = std::string(field) + " y";
    const std::string textX = mm(x, fieldX.c_str());
    return textX + " " + mm(-y, fieldY.c_str());
  }
};

// Relies on the shape constants running without gaps from round to octagon. geometryOf turns
// whatever it does not know into an octagon, so a pad has to pass this test before it is written.
bool realShape(const Pad& pad) { return pad.shape >= SHAPE_ROUND && pad.shape <= SHAPE_OCTAGON; }

double alongLength(const Pad& pad) { return pad.len1 + pad.len2; }

// Whether two pads draw the same picture at the same pin (len1 and len2
// count only as their sum, the radius only for a rounded rectangle).
bool samePicture(const Pad& a, const Pad& b) {
  // Both widths are rounded before the comparison, so two pads that differ by less than KiCad can
  // store do not split a pin into several pads.
  if (a.shape != b.shape || nanometres(a.width) != nanometres(b.width)) return false;
  if (a.shape == SHAPE_RECT || a.shape == SHAPE_ROUNDED_RECT || a.shape == SHAPE_OVAL) {
    if (nanometres(alongLength(a)) != nanometres(alongLength(b))) return false;
  }
  return a.shape != SHAPE_ROUNDED_RECT || nanometres(a.radius) == nanometres(b.radius);
}

// Whether `opening` is `copper` grown (or shrunk) by one margin on every
// side exactly as KiCad draws a pad's mask and paste openings: a circle or an
// oval grown either way stays one; a rounded rectangle grows with its corner
// radius (the radius of the opening must stay above 0); a rectangle or a
// square shrinks to a rectangle but grows with rounded corners, and a
// chamfered pad grows with rounded chamfers, so for those only a margin of 0
// or (for rectangles) below 0 is the library's opening.
bool uniformMargin(const Pad& copper, const Pad& opening, double& margin) {
  if (copper.shape != opening.shape) return false;
  const long long grownAcross = nanometres(opening.width) - nanometres(copper.width);
  if (nanometres(opening.width) <= 0) return false;
  switch (copper.shape) {
    case SHAPE_ROUND:
      break;
    case SHAPE_SQUARE:
      if (grownAcross > 0) return false;
      break;
    case SHAPE_OCTAGON:
      if (grownAcross != 0) return false;
      break;
    case SHAPE_ROUNDED_RECT:
      if (2 * (nanometres(opening.radius) - nanometres(copper.radius)) != grownAcross) return false;
      if (grownAcross != 0 && nanometres(opening.radius) <= 0) return false;
      [[fallthrough]];
    case SHAPE_RECT:
    case SHAPE_OVAL:
      if (copper.shape == SHAPE_RECT && grownAcross > 0) return false;
      if (nanometres(alongLength(opening)) <= 0) return false;
      if (nanometres(alongLength(opening)) - nanometres(alongLength(copper)) != grownAcross) {
        return false;
      }
      break;
    default:
      return false;
  }
  if (grownAcross % 2 != 0) return false;  // half a nanometre each side
  margin = (opening.width - copper.width) / 2;
  return true;
}

struct PadGeometry {
  std::string shape, size, options;
};

// Shape name, size and shape options of a pad at its pin. Lengths run along
// the pin's direction (KiCad's x at angle 0), the width across it.
PadGeometry geometryOf(const Pad& pad, Lengths& lengths) {
  double sizeX = pad.width, sizeY = pad.width;
  std::string name, options;
  switch (pad.shape) {
    case SHAPE_ROUND:
      name = "circle";
      break;
    case SHAPE_SQUARE:
      name = "rect";
      break;
    case SHAPE_RECT:
      name = "rect";
      sizeX = alongLength(pad);
      break;
    case SHAPE_ROUNDED_RECT: {
      name = "roundrect";
      sizeX = alongLength(pad);
      const double smaller = std::min(sizeX, sizeY);
      options = " (roundrect_rratio " + decimal(smaller > 0 ? pad.radius / smaller : 0) + ")";
      break;
    }
    case SHAPE_OVAL:
      name = "oval";
      sizeX = alongLength(pad);
      break;
    default:  // SHAPE_OCTAGON: KiCad writes a chamfered pad as "roundrect"
      name = "roundrect";
      options = " (roundrect_rratio 0) (chamfer_ratio " + decimal(OCTAGON_CHAMFER_RATIO) +
                ") (chamfer top_left top_right bottom_left bottom_right)";
      break;
  }
  return {name, lengths.mm(sizeX, "pad length") + " " + lengths.mm(sizeY, "pad width"), options};
}

// The values index the mask and paste arrays and bound the loops from FRONT to BACK, so they must
// stay 0 and 1.
enum Side { FRONT = 0, BACK = 1 };

// One pad entry of the KiCad file; a pin may need several. The defaults describe an opening
// without copper: surface-mount type, no number, no drill, no copper layer. A margin means
// something only while its "has" flag is set, and there is one per kind, not one per side.
struct KicadPad {
  std::string number;
  const char* type = "smd";
  Pad copper;  // the slot whose shape the pad takes
  double drill = 0;
  bool front = false, inner = false, back = false;  // copper layers
  bool mask[2] = {false, false}, paste[2] = {false, false};
  bool hasMaskMargin = false, hasPasteMargin = false;
  double maskMargin = 0, pasteMargin = 0;

  bool onSide(Side side) const { return side == FRONT ? front : back; }
  bool noCopper() const { return !front && !inner && !back; }
};

// The pad's layers as KiCad writes them: its wildcards first (all copper
// "*.Cu", front and back copper only "F&B.Cu", both pastes "*.Paste", both
// masks "*.Mask"), then every other layer by itself, in KiCad's layer order.
std::string layerList(const KicadPad& pad) {
  const bool np = std::string(pad.type) == "np_thru_hole";
  bool front = pad.front || np, inner = pad.inner || np, back = pad.back || np;
  bool paste[2] = {pad.paste[FRONT], pad.paste[BACK]};
  bool mask[2] = {pad.mask[FRONT], pad.mask[BACK]};
  std::string layers;
  if (front && inner && back) {
    layers += " *.Cu";
    front = inner = back = false;
  } else if (front && back && !inner) {
    layers += " F&B.Cu";
    front = back = false;
  }
  if (paste[FRONT] && paste[BACK]) {
    layers += " *.Paste";
    paste[FRONT] = paste[BACK] = false;
  }
  if (mask[FRONT] && mask[BACK]) {
    layers += " *.Mask";
    mask[FRONT] = mask[BACK] = false;
  }
  const auto add = [&](const std::string& layer) { layers += " \"" + layer + "\""; };
  if (front) add("F.Cu");
  for (int i = 1; inner && i <= INNER_COPPER_LAYERS; ++i) add("In" + std::to_string(i) + ".Cu");
  if (back) add("B.Cu");
  if (paste[BACK]) add("B.Paste");
  if (paste[FRONT]) add("F.Paste");
  if (mask[BACK]) add("B.Mask");
  if (mask[FRONT]) add("F.Mask");
  return layers;
}

std::string padText(const KicadPad& pad, const Pin& pin, Lengths& lengths) {
  const PadGeometry geometry = geometryOf(pad.copper, lengths);
  std::string at = lengths.point(pin.x, pin.y, "position");
  const uint32_t angle = reduceAngle(pin.angle);
  if (angle != 0) at += " " + decimal(static_cast<double>(angle));
  std::string text = "  (pad " + quoted(pad.number) + " " + pad.type + " " +
                     geometry.shape + " (at " + at + ") (size " + geometry.size + ")";
  if (pad.drill > 0) text += " (drill " + lengths.mm(pad.drill, "hole") + ")";
  text += " (layers" + layerList(pad) + ")";
  text += geometry.options;
  if (pad.hasMaskMargin && nanometres(pad.maskMargin) != 0) {
    text += " (solder_mask_margin " + marginText(pad.maskMargin) + ")";
  }
  if (pad.hasPasteMargin && nanometres(pad.pasteMargin) != 0) {
    text += " (solder_paste_margin " + marginText(pad.pasteMargin) + ")";
  }
  return text + ")\n";
}

class FootprintWriter {
 public:
  FootprintWriter(const Footprint& footprint, ExportedFootprint& result)
      : fp_(footprint), result_(result) {}

  void write(const std::string& kicadName);

 private:
  void warn(const std::string& message) { result_.warnings.push_back(message); }
  void warnShared(const std::string& message) { result_.sharedWarnings.push_back(message); }
  std::string point(double x, double y, const char* field) { return lengths_.point(x, y, field); }
  std::string mm(double inches, const char* field) { return lengths_.mm(inches, field); }
  void line(const std::string& text) { result_.text += text; }
  void writeText(const char* kind, const std::string& text, double x, double y, uint32_t angle,
                 const char* layer, double height, double width, bool mirror, bool hidden);
  void writePolyline(const Polyline& polyline);
  void writeSide(double x1, double y1, double x2, double y2, uint32_t style, const std::string& pen);
  void writeSegment(double x1, double y1, double x2, double y2, const std::string& pen);
  void writePin(const Pin& pin);
  void addOpening(std::vector<KicadPad>& pads, std::vector<KicadPad>& apertures, Side side,
                  bool isMask, const Pad& slot);

  const Footprint& fp_;
  ExportedFootprint& result_;
  Lengths lengths_;
  // Counted pin by pin in writePin and reported once at the end of write, to avoid a warning for
  // each pin.
  unsigned connectPins_ = 0;
  std::string differingPins_;  // names of the pins written as several pads
};

void FootprintWriter::writeText(const char* kind, const std::string& text, double x, double y,
                                uint32_t angle, const char* layer, double height, double width,
                                bool mirror, bool hidden) {
  std::string at = point(x, y, "position");
  const uint32_t turn = reduceAngle(angle);
  if (turn != 0) at += " " + decimal(static_cast<double>(turn));
  line(std::string("  (fp_text ") + kind + " " + quoted(text) + " (at " + at + ") (layer \"" +
       layer + "\")" + (hidden ? " hide" : "") + "\n");
  const std::string size = mm(height, "height");
  line("    (effects (font (size " + size + " " + size + ") (thickness " +
       mm(width, "stroke width") + ")) (justify left bottom" + (mirror ? " mirror" : "") +
       "))\n  )\n");
}

void FootprintWriter::writeSegment(double x1, double y1, double x2, double y2,
                                   const std::string& pen) {
  line("  (fp_line (start " + point(x1, y1, "corner") + ") (end " + point(x2, y2, "corner") + ")" +
       pen + ")\n");
}

// A circle's quarter is a KiCad arc, any other ellipse's becomes line
// segments.
void FootprintWriter::writeSide(double x1, double y1, double x2, double y2, uint32_t style,
                                const std::string& pen) {
  QuarterEllipse arc;
  if (!quarterEllipseOf(x1, y1, x2, y2, style, arc)) {
    writeSegment(x1, y1, x2, y2, pen);
    return;
  }
  const double a0 = arc.startDegrees, sweep = arc.sweepDegrees;
  const double cx = arc.cx, cy = arc.cy, rx = arc.rx, ry = arc.ry;
  if (nanometres(rx) == nanometres(ry)) {
    const double mid = (a0 + sweep / 2) * DEG_TO_RAD;
    line("  (fp_arc (start " + point(x1, y1, "corner") + ") (mid " +
         point(cx + rx * std::cos(mid), cy + ry * std::sin(mid), "arc") + ") (end " +
         point(x2, y2, "corner") + ")" + pen + ")\n");
    return;
  }
  // A chord over a step d of the ellipse's angle parameter strays from the
  // curve by at most d^2/8 times the bound of its second derivative,
  // max(rx, ry); the number of chords is bounded (a side too large for the
  // tolerance at that number strays by at most d^2/8 max(rx, ry) with
  // d = (pi/2) / MAX_ELLIPSE_SEGMENTS).
  const double largest = std::max(rx, ry) * INCH_TO_MM;
  const double needed = std::ceil((PI / 2) / std::sqrt(8 * ELLIPSE_TOLERANCE_MM / largest));
  const int segments = !(needed < MAX_ELLIPSE_SEGMENTS)  // NaN too
                           ? MAX_ELLIPSE_SEGMENTS
                           : std::max(1, static_cast<int>(needed));
  double fromX = x1, fromY = y1;
  for (int k = 1; k < segments; ++k) {
    const double a = (a0 + sweep * k / segments) * DEG_TO_RAD;
    const double toX = cx + rx * std::cos(a), toY = cy + ry * std::sin(a);
    writeSegment(fromX, fromY, toX, toY, pen);
    fromX = toX;
    fromY = toY;
  }
  writeSegment(fromX, fromY, x2, y2, pen);
}

void FootprintWriter::writePolyline(const Polyline& polyline) {
  const std::string pen = " (layer \"F.SilkS\") (width " + mm(polyline.width, "width") + ")";
  const size_t corners = polyline.corners.size();
  if (corners == 0 && !polyline.closed) {
    warnShared("an outline of a single point is left out");
    return;
  }
  bool straight = polyline.closed && corners >= 2 && polyline.closeStyle == 0;
  for (size_t i = 0; i < corners && straight; ++i) straight = polyline.corners[i].sideStyle == 0;
  if (straight) {
    std::string points = "(xy " + point(polyline.x, polyline.y, "corner") + ")";
    for (size_t i = 0; i < corners; ++i) {
      points += " (xy " + point(polyline.corners[i].x, polyline.corners[i].y, "corner") + ")";
    }
    line("  (fp_poly (pts " + points + ")" + pen + " (fill none))\n");
    return;
  }
  double x = polyline.x, y = polyline.y;
  for (size_t i = 0; i < corners && lengths_.refusal.empty(); ++i) {
    const Corner& corner = polyline.corners[i];
    writeSide(x, y, corner.x, corner.y, corner.sideStyle, pen);
    x = corner.x;
    y = corner.y;
  }
  if (polyline.closed) writeSide(x, y, polyline.x, polyline.y, polyline.closeStyle, pen);
}

// Puts a mask or paste opening on the pad of that side when it is the pad
// grown by one margin (the margin shared by both sides of a pad), otherwise
// on a pad of its own without copper or number.
void FootprintWriter::addOpening(std::vector<KicadPad>& pads, std::vector<KicadPad>& apertures,
                                 Side side, bool isMask, const Pad& slot) {
  if (!realShape(slot)) return;
  KicadPad* owner = nullptr;
  // Takes the first pad with copper on this side. A non-plated hole has no copper flags but
  // reaches through both sides, so it is accepted by its type.
  for (KicadPad& pad : pads) {
    if (pad.onSide(side) || std::string(pad.type) == "np_thru_hole") {
      owner = &pad;
      break;
    }
  }
  double margin = 0;
  if (owner && uniformMargin(owner->copper, slot, margin)) {
    bool& has = isMask ? owner->hasMaskMargin : owner->hasPasteMargin;
    double& kept = isMask ? owner->maskMargin : owner->pasteMargin;
    // The first opening of a kind fixes the pad's margin, and the other side can join only with
    // the same one. After a top mask margin of 0.004 in, a bottom margin of 0.004 in shares the
    // pad, while 0.006 in goes to an aperture.
    if (!has || nanometres(kept) == nanometres(margin)) {
      has = true;
      kept = margin;
      (isMask ? owner->mask : owner->paste)[side] = true;
      return;
    }
  }
  // Number, type, drill and copper flags keep their defaults, so the layer list will name just
  // this one mask or paste layer.
  KicadPad aperture;
  aperture.copper = slot;
  (isMask ? aperture.mask : aperture.paste)[side] = true;
  apertures.push_back(aperture);
}

void FootprintWriter::writePin(const Pin& pin) {
  const Pad& top = pin.pads[SLOT_TOP_PAD];
  const Pad& inner = pin.pads[SLOT_INNER_PAD];
  const Pad& bottom = pin.pads[SLOT_BOTTOM_PAD];
  const bool hasTop = pin.hasTopPad && realShape(top);
  const bool hasInner = pin.hasInnerPad && realShape(inner);
  const bool hasBottom = pin.hasBottomPad && realShape(bottom);
  const std::string& name = pin.name;
  // The pin the import made of a pad without a number gets its empty number back.
  const std::string number = name == EMPTY_PAD_NUMBER ? std::string() : name;
  lengths_.item = "pin " + name;
  if (pin.hasBottomPad && bottom.shape > SHAPE_OCTAGON) {
    warn("pin " + name + ": bottom pad shape " + std::to_string(bottom.shape) +
         " has no KiCad shape, left out");
  }
  if (pin.flags & PIN_CONNECT) ++connectPins_;

  std::vector<KicadPad> pads;
  if (pin.holeDiameter > 0) {
    KicadPad hole;
    hole.number = number;
    hole.drill = pin.holeDiameter;
    // SMD pads stand on outer layers only, so the plated pad takes the inner
    // shape when there is one.
    const Pad* main = hasInner ? &inner : hasTop ? &top : hasBottom ? &bottom : nullptr;
    if (!main) {
      hole.number.clear();
      hole.type = "np_thru_hole";
      hole.copper.shape = SHAPE_ROUND;
      hole.copper.width = pin.holeDiameter;
      warnShared("holes without copper are written as non-plated holes, which have no number "
                 "in KiCad");
      pads.push_back(hole);
    } else {
      hole.type = "thru_hole";
      hole.copper = *main;
      hole.inner = hasInner;
      hole.front = hasTop && samePicture(top, *main);
      hole.back = hasBottom && samePicture(bottom, *main);
      pads.push_back(hole);
      for (int side = FRONT; side <= BACK; ++side) {
        const bool has = side == FRONT ? hasTop : hasBottom;
        if (!has || (side == FRONT ? hole.front : hole.back)) continue;
        KicadPad extra;
        extra.number = number;
        extra.copper = side == FRONT ? top : bottom;
        (side == FRONT ? extra.front : extra.back) = true;
        pads.push_back(extra);
      }
      if (pads.size() > 1) {
        (differingPins_.empty() ? differingPins_ : differingPins_ += ", ") += name;
      }
    }
  } else {
    if (hasInner) {
      warn("pin " + name + ": the inner pad of a surface-mount pin is left out " +
           "(KiCad has no inner-layer SMD pads)");
    }
    for (int side = FRONT; side <= BACK; ++side) {
      if (!(side == FRONT ? hasTop : hasBottom)) continue;
      KicadPad pad;
      pad.number = number;
      pad.copper = side == FRONT ? top : bottom;
      (side == FRONT ? pad.front : pad.back) = true;
      pads.push_back(pad);
    }
    if (pads.empty()) {
      warn("pin " + name + " has no pad and is left out");
      return;
    }
  }

  std::vector<KicadPad> apertures;
  const struct {
    Side side;
    bool isMask;
    uint32_t flag;
    int slot;
  } openings[] = {{FRONT, true, PIN_TOP_MASK, SLOT_TOP_MASK},
                  {BACK, true, PIN_BOTTOM_MASK, SLOT_BOTTOM_MASK},
                  {FRONT, false, PIN_TOP_PASTE, SLOT_TOP_PASTE},
                  {BACK, false, PIN_BOTTOM_PASTE, SLOT_BOTTOM_PASTE}};
  for (const auto& opening : openings) {
    if (pin.flags & opening.flag) {
      addOpening(pads, apertures, opening.side, opening.isMask, pin.pads[opening.slot]);
    }
  }
  for (const KicadPad& pad : pads) line(padText(pad, pin, lengths_));
  for (const KicadPad& pad : apertures) line(padText(pad, pin, lengths_));
}

void FootprintWriter::write(const std::string& kicadName) {
  line("(footprint " + quoted(kicadName) + " (version " + FOOTPRINT_FORMAT_VERSION +
       ") (generator kestrin)\n");
  line("  (layer \"F.Cu\")\n");
  if (!fp_.description.empty()) line("  (descr " + quoted(fp_.description) + ")\n");
  if (!fp_.author.empty()) line("  (property \"Author\" " + quoted(fp_.author) + ")\n");
  if (!fp_.source.empty()) line("  (property \"Source\" " + quoted(fp_.source) + ")\n");
  if (fp_.flags & FP_CENTROID) {
    lengths_.item = "centroid";
    std::string centroid = point(fp_.centroidX, fp_.centroidY, "position");
    // The angle as the file gave it, a whole number with a sign.
    if (fp_.flags & FP_CENTROID_ANGLE) {
      centroid += " " + std::to_string(signedDegrees(fp_.centroidAngle));
    }
    line("  (property \"Centroid\" " + quoted(centroid) + ")\n");
    if (fp_.centroidType != 0) {
      line("  (property \"Centroid type\" " + quoted(std::to_string(fp_.centroidType)) + ")\n");
    }
    if (nanometres(fp_.centroidX) != 0 || nanometres(fp_.centroidY) != 0 ||
        ((fp_.flags & FP_CENTROID_ANGLE) && reduceAngle(fp_.centroidAngle) != 0)) {
      warnShared("the centroid is kept as the property \"Centroid\"; KiCad places a footprint "
                 "by its origin");
    }
  }
  bool anyHole = false;
  for (const Pin& pin : fp_.pins) anyHole = anyHole || pin.holeDiameter > 0;
  if (!fp_.pins.empty()) line(anyHole ? "  (attr through_hole)\n" : "  (attr smd)\n");

  // KiCad's own libraries: the reference on the silkscreen, the value and a
  // ${REFERENCE} text (the fabrication drawing's reference) on F.Fab.
  lengths_.item = "reference text";
  writeText("reference", "REF**", fp_.refX, fp_.refY, fp_.refAngle, "F.SilkS", fp_.refHeight,
            fp_.refWidth, false, false);
  lengths_.item = "value text";
  if (fp_.flags & FP_VALUE_TEXT) {
    writeText("value", fp_.name, fp_.valueX, fp_.valueY, fp_.valueAngle, "F.Fab",
              fp_.valueHeight, fp_.valueWidth, false, false);
  } else {
    // KiCad needs a value text; without one in the library it is hidden.
    writeText("value", fp_.name, 0, 0, 0, "F.Fab", fp_.refHeight, fp_.refWidth, false, true);
  }
  lengths_.item = "reference text";
  writeText("user", "${REFERENCE}", fp_.refX, fp_.refY, fp_.refAngle, "F.Fab", fp_.refHeight,
            fp_.refWidth, false, false);
  unsigned tags = 0;
  for (size_t i = 0; i < fp_.texts.size(); ++i) {
    const FootprintText& text = fp_.texts[i];
    lengths_.item = "text " + std::to_string(i + 1);
    writeText("user", text.text, text.x, text.y, text.angle, "F.SilkS", text.height,
              text.strokeWidth, text.mirror != 0, false);
    if (text.tag != 0) ++tags;
  }

  lengths_.item = "selection rectangle";
  const std::string courtyardPen =
      " (layer \"F.CrtYd\") (width " + decimal(COURTYARD_WIDTH_MM) + ")";
  line("  (fp_rect (start " + point(fp_.selRect[0], fp_.selRect[3], "corner") + ") (end " +
       point(fp_.selRect[2], fp_.selRect[1], "corner") + ")" + courtyardPen + " (fill none))\n");
  for (size_t i = 0; i < fp_.polylines.size() && lengths_.refusal.empty(); ++i) {
    lengths_.item = "outline " + std::to_string(i + 1);
    writePolyline(fp_.polylines[i]);
  }
  if (fp_.flags & FP_GLUE) {
    for (size_t i = 0; i < fp_.glueSpots.size(); ++i) {
      const GlueSpot& glue = fp_.glueSpots[i];
      lengths_.item = "glue spot " + std::to_string(i + 1);
      const double diameter = glue.diameter >= MIN_GLUE_DIAMETER ? glue.diameter
                                                                 : DEFAULT_GLUE_DIAMETER;
      mm(diameter, "diameter");
      line("  (fp_circle (center " + point(glue.x, glue.y, "position") + ") (end " +
           point(glue.x + diameter / 2, glue.y, "edge") +
           ") (layer \"F.Adhes\") (width 0) (fill solid))\n");
      if (glue.tag != 0) ++tags;
    }
  }
  for (const Pin& pin : fp_.pins) {
    if (!lengths_.refusal.empty()) break;
    writePin(pin);
  }
  line(")\n");

  if (!lengths_.refusal.empty()) {
    result_.text.clear();
    result_.warnings.clear();
    result_.sharedWarnings.clear();
    result_.refusal = lengths_.refusal;
    return;
  }
  if (!differingPins_.empty()) {
    warn("top, inner and bottom pads differ on pins " + differingPins_ +
         "; each is a plated pad of the inner (else top) pad's shape on the layers that have "
         "it, and an SMD pad of the same number on each other outer layer");
  }
  if (connectPins_ > 0) {
    warnShared("the connect values of pins have no KiCad counterpart and are left out");
  }
  if (tags > 0) {
    warnShared("the tags of texts and glue spots have no KiCad counterpart and are left out");
  }
}

}  // namespace

// The writer is a temporary that fills the local result through a reference and is gone before the
// result is returned. Problems come back as warnings beside the text.
ExportedFootprint exportFootprint(const Footprint& footprint, const std::string& kicadName) {
  ExportedFootprint result;
  FootprintWriter(footprint, result).write(kicadName);
  return result;
}

}  // namespace kicad
