/*
 * Turns the text of one KiCad footprint into a library footprint, or into a single reason for
 * refusing it. Items of the parsed tree fill outlines, texts and glue spots directly, while pads
 * are only collected; pins are made from them once the whole tree has been read, and openings
 * without copper are fitted into those pins last. Lengths stay whole nanometres with y down until
 * they are stored as inches with y up. A reason recorded in refusal_ ends the work, and warnings
 * survive only a successful import. The finished footprint must pass a write-and-read round trip
 * before it is handed over.
 */
#include "kicad/kicad_import.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kicad/kicad_mapping.h"
#include "kicad/sexpr.h"
#include "library/diagnostics.h"
#include "library/reader.h"
#include "library/text_encoding.h"
#include "library/writer.h"
#include "platform/platform.h"

namespace kicad {

namespace {

const double PI = std::acos(-1.0);

// The warning kinds, as the summary at the end of an import counts them.
const char* const WARN_UNFIT_APERTURE = "aperture-only pads that fit no pin's free mask or paste slot left out";
const char* const WARN_BACK_SILK = "back silkscreen left out";
const char* const WARN_FILLED = "filled shapes drawn as their outlines";
const char* const WARN_CHORDS = "arcs that are not whole quarters made into chords (within 0.001 mm)";
const char* const WARN_REANCHORED = "texts re-anchored from KiCad's justification to the baseline start (approximate)";
const char* const WARN_TEXT_CHANGED = "texts changed to fit the library format";
const char* const WARN_MASK_DRAWING = "drawings on mask, paste or adhesive layers left out";
const char* const WARN_SILK_PAD = "pads drawn on the silkscreen left out";
const char* const WARN_MASK_OTHER_SIDE = "mask or paste openings on the side without copper left out";
const char* const WARN_CURVE = "Bezier curves left out";

// What the library has no place for, summarised only.
const char* const LEFT_FAB = "fabrication layer";
const char* const LEFT_MODEL = "3D models";
const char* const LEFT_TAGS = "tags";
const char* const LEFT_KEEPOUT = "keep-outs";
const char* const LEFT_CLEARANCE = "per-pad clearances and zone connections";
const char* const LEFT_USER = "user drawing layers";
const char* const LEFT_HIDDEN = "hidden texts";
const char* const LEFT_CENTROID = "centroid properties that do not read";

// A point in KiCad's frame, in nanometres: y points down.
struct Point {
  // length() keeps each coordinate within 32 bits; the 64-bit type leaves room for the sums,
  // differences and doubled margins formed from them later.
  long long x = 0, y = 0;
};

// Layers of one pad.
struct PadLayers {
  bool frontCu = false, innerCu = false, backCu = false;
  // Index 0 is the front and 1 the back, the same numbering as `side` in makePins.
  bool mask[2] = {false, false}, paste[2] = {false, false};
  bool silk = false;
  bool copper() const { return frontCu || innerCu || backCu; }
};

// One pad as read, before it is known whether it becomes a pin or an opening in another pad's pin.
// Lengths are nanometres in KiCad's frame, and sx and sy are measured before the pad is turned by
// angle. readPad lets only whole degrees and positive sizes through. A margin or paste ratio of 0
// counts as not set, so that opening() falls back to the footprint's value.
struct KicadPad {
  std::string number;
  std::string type, shape;
  Point at;
  double angle = 0;
  long long sx = 0, sy = 0;
  long long drill = 0;
  PadLayers layers;
  double rratio = 0;
  bool chamfered = false;
  double chamferRatio = 0;
  int chamferCorners = 0;
  long long maskMargin = 0, pasteMargin = 0;
  double pasteRatio = 0;
};

// Front and back share one kind wherever the import treats them alike. Silkscreen is split because
// only the front side is kept.
enum class LayerKind { Silk, BackSilk, Copper, Edge, Courtyard, Fab, Adhesive, MaskPaste, User };

LayerKind layerKind(std::string_view layer) {
  if (layer == "F.SilkS") return LayerKind::Silk;
  if (layer == "B.SilkS") return LayerKind::BackSilk;
  // The ending is tested, so inner layers such as In1.Cu and the wildcards *.Cu and F&B.Cu count
  // as copper as well.
  if (layer.size() >= 3 && layer.substr(layer.size() - 3) == ".Cu") return LayerKind::Copper;
  if (layer == "Edge.Cuts") return LayerKind::Edge;
  if (layer == "F.CrtYd" || layer == "B.CrtYd") return LayerKind::Courtyard;
  if (layer == "F.Fab" || layer == "B.Fab") return LayerKind::Fab;
  if (layer == "F.Adhes" || layer == "B.Adhes") return LayerKind::Adhesive;
  if (layer == "F.Mask" || layer == "B.Mask" || layer == "F.Paste" || layer == "B.Paste") {
    return LayerKind::MaskPaste;
  }
  // A name that matches nothing above lands here, so an unknown layer leads to a left-out entry
  // and not to a refusal.
  return LayerKind::User;
}

double inches(long long nm) { return static_cast<double>(nm) * NM_TO_INCH; }
// The halving is done in floating point: 333333 nm gives 166666.5 nm, where an integer division
// would drop the half and make the two halves shorter than the whole.
double inchesHalf(long long nm) { return static_cast<double>(nm) / 2 * NM_TO_INCH; }

// Holds the state of one import. Pads, courtyard box and refusal pile up in the members and are
// not reset, so each import needs an object of its own, and the result passed in must outlive it.
class Importer {
 public:
  Importer(ImportedFootprint& result) : result_(result) {}
  void run(std::string_view text, const std::string& name);

 private:
  // Keeps the first reason and ignores later ones, so a general message given after a more precise
  // one does no harm. It returns false to let a reader fail in one statement, but it stops nothing
  // itself: the caller has to return.
  bool refuse(const std::string& reason) {
    if (refusal_.empty()) refusal_ = reason;
    return false;
  }
  // One entry is kept per kind, with the detail of its first occurrence. A detail that needs a
  // total, such as the count of unfit apertures, must therefore be gathered first and passed in
  // one call.
  void warn(const char* kind, const std::string& detail = "") {
    for (ImportWarning& warning : result_.warnings) {
      if (warning.kind == kind) return;
    }
    result_.warnings.push_back({kind, detail});
  }
  // Lists each category once, however many items of it the footprint holds.
  void leftOut(const char* what) {
    for (const std::string& item : result_.leftOut) {
      if (item == what) return;
    }
    result_.leftOut.push_back(what);
  }

  bool length(const SexprNode& list, size_t index, long long& nm);
  bool pointOf(const SexprNode& list, Point& point);
  bool pointAt(const SexprNode& parent, const char* head, Point& point);
  bool number(const SexprNode& list, size_t index, double& value);
  // The record a text is stored in, for the keywords it must not hold.
  enum class Record { Author, Source, Description, Text };
  // `shortenedWarning`: the caller warns of a text cut to `limit` itself.
  std::string storedText(std::string_view utf8, size_t limit, Record record,
                         bool shortenedWarning = false);

  void readPad(const SexprNode& node);
  void readGraphic(const SexprNode& node);
  void readText(const SexprNode& node);
  void readCentroid(const SexprNode& node);
  bool readWidth(const SexprNode& node, long long& width);
  void addCourtyardPoint(const Point& p);
  void addArc(const Point& centre, const Point& start, double sweepDegrees, const Point& end,
              bool courtyard, Polyline* into);
  void makePins();
  bool padShape(const KicadPad& pad, Pad& shape);
  bool opening(const KicadPad& pad, const Pad& shape, bool isMask, Pad& result);
  void fitAperture(const KicadPad& pad);
  void finish();

  ImportedFootprint& result_;
  std::unique_ptr<Footprint> fp_ = std::make_unique<Footprint>();
  std::string refusal_;
  // Filled by readPad in file order and turned into pins by makePins, which relies on that order
  // when it looks for a pin to share.
  std::vector<KicadPad> pads_;
  // Runs in step with fp_->pins, as does pinAngles_: entry i belongs to pin i. The exact
  // nanometres and degrees are kept here because the pins hold their places in inches, which are
  // unsuited to a test for equality.
  std::vector<Point> pinPositions_;  // of fp_->pins, in KiCad's frame
  std::vector<int> pinAngles_;
  unsigned unfitApertures_ = 0;  // openings of aperture-only pads left out
  // Defaults for pads that set no margin of their own; run() reads them and opening() applies
  // them.
  long long footprintMask_ = 0, footprintPaste_ = 0;
  double footprintPasteRatio_ = 0;
  bool haveCourtyard_ = false;
  long long box_[4] = {0, 0, 0, 0};  // courtyard extent, KiCad frame: x1 y1 x2 y2
};

// Reads the item at `index`, where 0 is the list's head word. It refuses the whole import when the
// item is absent, is not a bare atom or is not a number, so optional values have to be tested for
// before the call.
bool Importer::number(const SexprNode& list, size_t index, double& value) {
  const SexprNode node = list[index];
  if (!node.isAtom() || !readNumber(node.text(), value)) {
    return refuse("a number that does not read in (" + std::string(list.head()) + ") at line " +
                  std::to_string(list.line()));
  }
  return true;
}

bool Importer::length(const SexprNode& list, size_t index, long long& nm) {
  double mm = 0;
  if (!number(list, index, mm)) return false;
  // The range check below is a negated less-than, so a NaN, for which every ordered comparison is
  // false, is refused too. It also comes before the rounding, which has no defined result for
  // values beyond the integer's range.
  const double scaled = mm * NM_PER_MM;
  // KiCad holds lengths as 32-bit nanometres (about 2.1 m).
  if (!(std::fabs(scaled) < static_cast<double>(INT_MAX))) {
    return refuse("a length out of range in (" + std::string(list.head()) + ") at line " +
                  std::to_string(list.line()));
  }
  nm = std::llround(scaled);
  return true;
}

// Expects x and y as the first two values after the head. If y fails, x has already been written,
// so the point must not be used after a false return.
bool Importer::pointOf(const SexprNode& list, Point& point) {
  return length(list, 1, point.x) && length(list, 2, point.y);
}

// For a child that must be there: its absence refuses the import, with the line of the parent
// since there is no child to point to.
bool Importer::pointAt(const SexprNode& parent, const char* head, Point& point) {
  const SexprNode node = parent.find(head);
  if (!node.valid()) {
    return refuse(std::string("(") + std::string(parent.head()) + ") without (" + head +
                  ") at line " + std::to_string(parent.line()));
  }
  return pointOf(node, point);
}

// The bytes the library stores for a KiCad text. Line ends and other control
// characters would end or break the record's line, a double quote its text;
// the keywords that a reader testing the whole line (quoted text too) would
// find there before its own record's keyword must not appear in one either:
// a description holding "name:" would start a new footprint, a free text
// holding "units:" would be a units record. Kestrin's reader looks before
// the first quote only; the editor's reader may not.
std::string Importer::storedText(std::string_view utf8, size_t limit, Record record,
                                 bool shortenedWarning) {
  bool replaced = false;
  std::string text = utf8ToStoredText(utf8, &replaced);
  // Holds only the first reason found. Later changes are still made to the text but are not named
  // in the warning.
  std::string why = replaced ? "a character Windows-1252 cannot hold became '?'" : "";
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = ' ';
      if (why.empty()) why = "a control character became a blank";
    } else if (c == '"') {
      c = '\'';
      if (why.empty()) why = "a double quote became '";
    }
  }
  // The limit counts stored bytes, so the cut comes after the conversion. It also comes before the
  // keyword pass, which replaces one character by another and leaves the length as it is.
  if (text.size() > limit) {
    text.resize(limit);
    if (!shortenedWarning && why.empty()) why = "cut to " + std::to_string(limit) + " characters";
  }
  {
    // In the order a reader tests them; a record's line is read as the
    // first keyword found, so only those before its own matter.
    static const char* const KEYWORDS[] = {"name:", "author:", "source:", "description:",
                                           "units:", "sel_rect:", "ref_text:"};
    // The count of leading entries of KEYWORDS to test. A source text is checked for "name:" and
    // "author:" only, a free text for all seven.
    const size_t tested = record == Record::Author        ? 1
                          : record == Record::Source      ? 2
                          : record == Record::Description ? 3
                                                          : 7;
    for (size_t k = 0; k < tested; ++k) {
      const char* keyword = KEYWORDS[k];
      const size_t length = std::char_traits<char>::length(keyword);
      for (size_t at = text.find(keyword); at != std::string::npos;
           at = text.find(keyword, at + length)) {
        // Only the colon is replaced: "units: mm" becomes "units; mm". The text stays readable and
        // keeps its length, and the search goes on behind the changed word.
        text[at + length - 1] = ';';
        if (why.empty()) {
          why = std::string("\"") + keyword + "\" became \"" + text.substr(at, length) +
                "\" (the library reader would take it for a record)";
        }
      }
    }
  }
  if (!why.empty()) warn(WARN_TEXT_CHANGED, "texts changed to fit the library format: " + why);
  return text;
}

// Accepts the width either directly in the shape or inside its (stroke). A shape with neither is
// drawn with width 0 and still counts as read; false means that a width was there but did not
// read.
bool Importer::readWidth(const SexprNode& node, long long& width) {
  width = 0;
  SexprNode w = node.find("width");
  if (!w.valid()) {
    const SexprNode stroke = node.find("stroke");
    if (stroke.valid()) w = stroke.find("width");
  }
  return !w.valid() || length(w, 1, width);
}

// The first point sets both corners of the box. Starting from the zeros in box_ instead would pull
// the origin into the extent of a courtyard that lies away from it.
void Importer::addCourtyardPoint(const Point& p) {
  if (!haveCourtyard_) {
    box_[0] = box_[2] = p.x;
    box_[1] = box_[3] = p.y;
    haveCourtyard_ = true;
    return;
  }
  box_[0] = std::min(box_[0], p.x);
  box_[1] = std::min(box_[1], p.y);
  box_[2] = std::max(box_[2], p.x);
  box_[3] = std::max(box_[3], p.y);
}

// Begins a polyline with no sides yet. Here and in addCorner y changes its sign, the step from
// KiCad's frame to the library's.
Polyline polylineFrom(const Point& start, long long width) {
  Polyline polyline;
  polyline.width = inches(width);
  polyline.x = inches(start.x);
  polyline.y = inches(-start.y);
  return polyline;
}

// The style describes the side that ends at this corner. The side that closes a polyline has no
// corner of its own and takes its style from closeStyle.
void addCorner(Polyline& polyline, const Point& p, uint32_t style) {
  Corner corner;
  corner.x = inches(p.x);
  corner.y = inches(-p.y);
  corner.sideStyle = style;
  polyline.corners.push_back(corner);
}

// An arc from `start` about `centre` by `sweepDegrees` (counter-clockwise on
// the screen when positive, as KiCad turns) to `end`. Whole quarters between
// axis points become quarter sides; any other arc, chords.
void Importer::addArc(const Point& centre, const Point& start, double sweepDegrees,
                      const Point& end, bool courtyard, Polyline* into) {
  const double dx = static_cast<double>(start.x - centre.x);
  const double dy = static_cast<double>(start.y - centre.y);
  const double radius = std::hypot(dx, dy);
  const double quarters = sweepDegrees / 90;
  // The nearest whole number of quarters. It is 0 for a sweep under 45 degrees, which rules out
  // the exact form.
  const long long whole = std::llround(quarters);
  const long long r = std::llround(radius);
  // True when the point lies straight left, right, above or below the centre at exactly the
  // rounded radius. Quarter sides can only join such points.
  const auto onAxis = [&](const Point& p) {
    const long long ax = std::llabs(p.x - centre.x), ay = std::llabs(p.y - centre.y);
    return (ax == 0 && ay == r) || (ay == 0 && ax == r);
  };
  std::vector<Point> points{start};
  // The sweep may miss whole quarters by a thousandth of one, 0.09 degrees, because it often comes
  // out of an arctangent. The ends get no such allowance and must match to the nanometre.
  bool exact = whole != 0 && std::fabs(quarters - static_cast<double>(whole)) < 1e-3 && r > 0 &&
               onAxis(start) && onAxis(end);
  // KiCad's y points down, so a counter-clockwise turn on the screen is a
  // clockwise one in KiCad's numbers: angle -90 degrees per quarter.
  const double a0 = std::atan2(dy, dx);
  if (exact) {
    // Worked example: centre (0, 0), start (1000, 0) and a sweep of 90 give a0 = 0 and the angle
    // -PI/2, hence the point (0, -1000), which is above the centre on the screen.
    for (long long k = 1; k <= std::llabs(whole); ++k) {
      const double a = a0 - (whole > 0 ? 1 : -1) * k * PI / 2;
      points.push_back({centre.x + std::llround(r * std::cos(a)),
                        centre.y + std::llround(r * std::sin(a))});
    }
    // The quarters must arrive at the given end. A sweep and an end that contradict each other
    // fall through to the chords, which finish on `end` whatever the sweep says.
    exact = points.back().x == end.x && points.back().y == end.y;
  }
  if (!exact) {
    // Drops the quarter points that a failed exact attempt may have left behind.
    points.assign(1, start);
    const double radiusMm = radius / NM_PER_MM;
    // A chord over the angle d strays r (1 - cos(d/2)) from the arc; the
    // nanometre rounding of its ends takes under a nanometre more.
    const double tolerance = CHORD_TOLERANCE_MM - 2 / NM_PER_MM;
    // With a tolerance of about 0.001 mm and a radius of 1 mm the step is about 0.089 radians, so
    // a quarter arc takes 18 chords. For a radius within the tolerance the formula could leave the
    // domain of acos, so half a turn is used, the value it reaches when radius and tolerance are
    // equal.
    double step = radiusMm > tolerance ? 2 * std::acos(1 - tolerance / radiusMm) : PI;
    const double sweep = sweepDegrees * PI / 180;
    // At least one segment, so that a sweep of zero still joins start and end, and at most 100000
    // to bound the number of corners.
    const long long segments =
        std::min<long long>(100000, std::max<long long>(1, std::llround(std::ceil(std::fabs(sweep) / step))));
    for (long long k = 1; k < segments; ++k) {
      const double a = a0 - sweep * k / segments;
      points.push_back({centre.x + std::llround(radius * std::cos(a)),
                        centre.y + std::llround(radius * std::sin(a))});
    }
    // The given end is stored as it stands and not computed, so rounding cannot open a gap to
    // whatever continues there.
    points.push_back(end);
    if (!courtyard) warn(WARN_CHORDS);
  }
  // A courtyard only feeds the extent box, so its chords are not worth a warning. Quarter points
  // serve it exactly, since an arc reaches its extremes on the axes through its centre.
  if (courtyard) {
    for (const Point& p : points) addCourtyardPoint(p);
    return;
  }
  if (!into) return;
  // Quarter sides: the library's frame (y up) is the picture on the screen,
  // where style 1 turns clockwise and style 2 counter-clockwise.
  const uint32_t style = exact ? (whole > 0 ? 2u : 1u) : 0u;
  for (size_t i = 1; i < points.size(); ++i) addCorner(*into, points[i], style);
}

// Refusals come first: copper and board edges end the import whatever the shape is, before a curve
// or a layer without a place is merely left out. After the layer switch only front silkscreen,
// courtyard and adhesive shapes remain. Silkscreen becomes polylines, a courtyard only widens the
// box, and adhesive can become a glue spot.
void Importer::readGraphic(const SexprNode& node) {
  const std::string_view head = node.head();
  const SexprNode layerNode = node.find("layer");
  const std::string_view layer = layerNode[1].text();
  const LayerKind kind = layerKind(layer);
  if (kind == LayerKind::Copper) {
    refuse("a drawing on the copper layer " + std::string(layer) + " at line " +
           std::to_string(node.line()));
    return;
  }
  if (kind == LayerKind::Edge) {
    refuse("a board-edge cut-out (Edge.Cuts) at line " + std::to_string(node.line()));
    return;
  }
  if (head == "fp_curve") {
    if (kind == LayerKind::Silk || kind == LayerKind::BackSilk) warn(WARN_CURVE);
    return;
  }
  const SexprNode fill = node.find("fill");
  bool filled = fill.valid() && (fill[1].text() == "solid" || fill[1].text() == "yes");
  // Polygons of the older files carry no fill token and are filled.
  if (head == "fp_poly" && !fill.valid()) filled = true;
  switch (kind) {
    case LayerKind::Fab: leftOut(LEFT_FAB); return;
    case LayerKind::User: leftOut(LEFT_USER); return;
    case LayerKind::BackSilk: warn(WARN_BACK_SILK); return;
    case LayerKind::MaskPaste: warn(WARN_MASK_DRAWING); return;
    default: break;
  }
  long long width = 0;
  if (!readWidth(node, width)) return;
  const bool courtyard = kind == LayerKind::Courtyard;
  if (kind == LayerKind::Adhesive) {
    // A filled circle is a glue spot, as the export writes one.
    Point centre, end;
    // KiCad gives a circle by its centre and a point on its rim. If either point fails to read,
    // the condition is false with a refusal recorded, and the branch below then adds no warning.
    if (head == "fp_circle" && filled && pointAt(node, "center", centre) &&
        pointAt(node, "end", end)) {
      GlueSpot spot;
      spot.diameter = 2 * inches(std::llround(std::hypot(static_cast<double>(end.x - centre.x),
                                                         static_cast<double>(end.y - centre.y))));
      spot.x = inches(centre.x);
      spot.y = inches(-centre.y);
      fp_->glueSpots.push_back(spot);
      fp_->flags |= FP_GLUE;
    } else if (refusal_.empty()) {
      warn(WARN_MASK_DRAWING);
    }
    return;
  }
  if (filled && !courtyard) warn(WARN_FILLED);

  // A side from start to end: a courtyard's two points, or a polyline.
  const auto straightSide = [&](const Point& start, const Point& end) {
    if (courtyard) {
      addCourtyardPoint(start);
      addCourtyardPoint(end);
      return;
    }
    Polyline polyline = polylineFrom(start, width);
    addCorner(polyline, end, 0);
    fp_->polylines.push_back(std::move(polyline));
  };

  if (head == "fp_line") {
    Point start, end;
    if (!pointAt(node, "start", start) || !pointAt(node, "end", end)) return;
    straightSide(start, end);
  } else if (head == "fp_rect") {
    Point a, b;
    if (!pointAt(node, "start", a) || !pointAt(node, "end", b)) return;
    // The three corners after `a`, going round the rectangle; the closing side leads back to `a`.
    // For (0, 0) and (4, 2) they are (4, 0), (4, 2) and (0, 2).
    const Point corners[] = {{b.x, a.y}, b, {a.x, b.y}};
    if (courtyard) {
      addCourtyardPoint(a);
      addCourtyardPoint(b);
      return;
    }
    Polyline polyline = polylineFrom(a, width);
    for (const Point& p : corners) addCorner(polyline, p, 0);
    polyline.closed = 1;
    fp_->polylines.push_back(std::move(polyline));
  } else if (head == "fp_poly") {
    const SexprNode pts = node.find("pts");
    std::vector<Point> points;
    for (size_t i = 1; i < pts.size(); ++i) {
      const SexprNode xy = pts[i];
      if (xy.head() != "xy") {
        refuse("a polygon point other than (xy) at line " + std::to_string(xy.line()));
        return;
      }
      Point p;
      if (!pointOf(xy, p)) return;
      points.push_back(p);
    }
    if (points.empty()) return;
    if (courtyard) {
      for (const Point& p : points) addCourtyardPoint(p);
      return;
    }
    Polyline polyline = polylineFrom(points[0], width);
    for (size_t i = 1; i < points.size(); ++i) addCorner(polyline, points[i], 0);
    // A single point has no side to close, so it stays an open polyline without corners.
    polyline.closed = points.size() > 1 ? 1 : 0;
    fp_->polylines.push_back(std::move(polyline));
  } else if (head == "fp_circle") {
    Point centre, end;
    if (!pointAt(node, "center", centre) || !pointAt(node, "end", end)) return;
    // The radius is rounded to whole nanometres so that start and end below lie exactly on the
    // axes through the centre, as addArc demands for quarter sides.
    const long long r = std::llround(std::hypot(static_cast<double>(end.x - centre.x),
                                                static_cast<double>(end.y - centre.y)));
    const Point start{centre.x + r, centre.y};
    if (courtyard) {
      addCourtyardPoint({centre.x - r, centre.y - r});
      addCourtyardPoint({centre.x + r, centre.y + r});
      return;
    }
    Polyline polyline = polylineFrom(start, width);
    // Three quarters are added as corners: from the right over the top and the left to the bottom,
    // which is centre.y + r because y points down. The fourth is the closing side, and closeStyle
    // 2 turns it counter-clockwise like the others.
    addArc(centre, start, 270, {centre.x, centre.y + r}, false, &polyline);
    polyline.closed = 1;
    polyline.closeStyle = 2;
    fp_->polylines.push_back(std::move(polyline));
  } else if (head == "fp_arc") {
    Point start, end, centre;
    double sweep = 0;
    if (node.find("mid").valid()) {
      Point mid;
      if (!pointAt(node, "start", start) || !pointAt(node, "mid", mid) ||
          !pointAt(node, "end", end)) {
        return;
      }
      // The circle through the three points.
      const double ax = static_cast<double>(start.x), ay = static_cast<double>(start.y);
      const double bx = static_cast<double>(mid.x), by = static_cast<double>(mid.y);
      const double cx = static_cast<double>(end.x), cy = static_cast<double>(end.y);
      // Four times the signed area of the triangle of the three points. It is zero when they lie
      // on one line, where no circle exists and the divisions below would fail.
      const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
      if (std::fabs(d) < 1e-6) {
        // Three points on a line: a straight side.
        straightSide(start, end);
        return;
      }
      const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
      const double ux = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
      const double uy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
      centre = {std::llround(ux), std::llround(uy)};
      // KiCad writes the middle point to the nanometre, which can move the
      // circle's centre by a nanometre or so: a centre that would make the
      // arc whole quarters between axis points (a corner of the ends' box,
      // or the middle of two opposite ends) is taken when it is that close.
      const Point candidates[] = {{start.x, end.y}, {end.x, start.y},
                                  {(start.x + end.x) / 2, (start.y + end.y) / 2}};
      for (const Point& c : candidates) {
        const double off = std::hypot(static_cast<double>(c.x) - ux, static_cast<double>(c.y) - uy);
        const long long rs = std::llabs(start.x - c.x) + std::llabs(start.y - c.y);
        const long long re = std::llabs(end.x - c.x) + std::llabs(end.y - c.y);
        const bool axes = (start.x == c.x || start.y == c.y) && (end.x == c.x || end.y == c.y);
        // Both ends must share an axis with the candidate and lie equally far from it; on an axis
        // the sum of the two distances is the radius. Ends (1000, 0) and (0, 1000) accept the
        // corner (0, 0) with 1000 for both. The limit of 4 nm keeps arcs that are really of
        // another shape from being bent into quarters.
        if (off < 4 && axes && rs == re) {
          centre = c;
          break;
        }
      }
      // Angles as seen on the screen (y down turned up), counter-clockwise.
      const auto angle = [&](double x, double y) { return std::atan2(-(y - uy), x - ux); };
      // The angles are still taken about the computed centre, not the one picked above. For arcs
      // of ordinary size the few nanometres between them stay far within addArc's allowance for
      // whole quarters.
      const double t0 = angle(ax, ay), tm = angle(bx, by), t1 = angle(cx, cy);
      // The turn from one angle to the other, counter-clockwise, brought into the range from 0 up
      // to but not including 2 PI.
      const auto ccw = [](double from, double to) {
        double d2 = to - from;
        while (d2 < 0) d2 += 2 * PI;
        while (d2 >= 2 * PI) d2 -= 2 * PI;
        return d2;
      };
      const double toEnd = ccw(t0, t1), toMid = ccw(t0, tm);
      // The middle point decides the direction. With the start at 0 and the end at 90 degrees, a
      // middle at 45 is met on the way and the sweep is +90; a middle at 225 is not, so the arc
      // runs the other way with -270.
      sweep = (toMid <= toEnd ? toEnd : toEnd - 2 * PI) * 180 / PI;
    } else {
      // The older form: (start) is the centre, (end) the arc's first end,
      // (angle) the sweep, clockwise on the screen.
      if (!pointAt(node, "start", centre) || !pointAt(node, "end", start)) return;
      const SexprNode angleNode = node.find("angle");
      if (!angleNode.valid() || !number(angleNode, 1, sweep)) {
        // When the angle is there but does not read, number() has already recorded its own reason,
        // and that one is kept.
        refuse("an arc without its angle at line " + std::to_string(node.line()));
        return;
      }
      const double a = sweep * PI / 180;
      const double dx = static_cast<double>(start.x - centre.x);
      const double dy = static_cast<double>(start.y - centre.y);
      // A positive rotation in a frame with y down is clockwise on the screen. From (r, 0) an
      // angle of 90 leads to (0, r), below the centre.
      end = {centre.x + std::llround(dx * std::cos(a) - dy * std::sin(a)),
             centre.y + std::llround(dx * std::sin(a) + dy * std::cos(a))};
      // addArc counts counter-clockwise as positive, the opposite of this form of the arc.
      sweep = -sweep;
    }
    if (courtyard) {
      addArc(centre, start, sweep, end, true, nullptr);
      return;
    }
    Polyline polyline = polylineFrom(start, width);
    addArc(centre, start, sweep, end, false, &polyline);
    fp_->polylines.push_back(std::move(polyline));
  }
}

// The property the export writes for the library's centroid: "x y [angle]",
// millimetres in KiCad's frame. One that does not read is left out.
void Importer::readCentroid(const SexprNode& node) {
  const std::string_view text = node[2].text();
  std::vector<std::string_view> words;
  // Splits at blanks; an empty piece between two neighbouring blanks is not taken as a word.
  for (size_t at = 0; at < text.size();) {
    const size_t blank = text.find(' ', at);
    const size_t end = blank == std::string_view::npos ? text.size() : blank;
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  double x = 0, y = 0, angle = 0;
  // The coordinates get the same range test as in length(), but a failure here leaves the property
  // out and does not refuse the footprint. The angle must be a whole number that fits 32 unsigned
  // bits; a NaN fails the comparison with its floor.
  if ((words.size() != 2 && words.size() != 3) || !readNumber(words[0], x) ||
      !readNumber(words[1], y) || (words.size() == 3 && !readNumber(words[2], angle)) ||
      !(std::fabs(x * NM_PER_MM) < INT_MAX) || !(std::fabs(y * NM_PER_MM) < INT_MAX) ||
      angle < 0 || angle >= 4294967296.0 || angle != std::floor(angle)) {
    leftOut(LEFT_CENTROID);
    return;
  }
  fp_->flags |= FP_CENTROID;
  fp_->centroidX = inches(std::llround(x * NM_PER_MM));
  fp_->centroidY = inches(-std::llround(y * NM_PER_MM));
  if (words.size() == 3) {
    fp_->flags |= FP_CENTROID_ANGLE;
    fp_->centroidAngle = static_cast<uint32_t>(angle);
  }
}

// Stores a text as the reference, the value or a free text. The reference skips the tests for
// layer and hiding below, so it is taken from any layer except copper and Edge.Cuts, which refuse
// every text.
void Importer::readText(const SexprNode& node) {
  const std::string_view type = node[1].text();
  const std::string_view content = node[2].text();
  const SexprNode layerNode = node.find("layer");
  const LayerKind kind = layerKind(layerNode[1].text());
  if (kind == LayerKind::Copper) {
    refuse("a text on the copper layer " + std::string(layerNode[1].text()) + " at line " +
           std::to_string(node.line()));
    return;
  }
  if (kind == LayerKind::Edge) {
    refuse("a text on Edge.Cuts at line " + std::to_string(node.line()));
    return;
  }
  const SexprNode at = node.find("at");
  Point position;
  if (!at.valid() || !pointOf(at, position)) {
    refuse("a text without its position at line " + std::to_string(node.line()));
    return;
  }
  double angle = 0;  // a word such as "unlocked" may stand in its place
  if (at[3].isAtom() && !readNumber(at[3].text(), angle)) angle = 0;
  const SexprNode effects = node.find("effects");
  const SexprNode font = effects.find("font");
  const SexprNode size = font.find("size");
  // Used when the text gives no size or thickness: 1 mm high with a stroke of 0.15 mm, in
  // nanometres.
  long long height = 1000000, strokeWidth = 150000;
  if (size.valid() && !length(size, 1, height)) return;
  const SexprNode thickness = font.find("thickness");
  if (thickness.valid() && !length(thickness, 1, strokeWidth)) return;
  const bool hidden = node.hasAtom("hide") || effects.hasAtom("hide");
  const SexprNode justify = effects.find("justify");
  const bool left = justify.hasAtom("left"), right = justify.hasAtom("right");
  const bool top = justify.hasAtom("top"), bottom = justify.hasAtom("bottom");
  const bool mirror = justify.hasAtom("mirror");

  const bool reference = type == "reference";
  // KiCad's libraries keep the value on the front fabrication layer (and the
  // export writes the library's value text there): it is the value text on
  // F.Fab as on F.SilkS.
  const bool frontValue = type == "value" && layerNode[1].text() == "F.Fab";
  if (!reference) {
    if (kind == LayerKind::Fab && !frontValue) return leftOut(LEFT_FAB);
    if (kind == LayerKind::BackSilk) return warn(WARN_BACK_SILK);
    if (kind != LayerKind::Silk && !frontValue) return leftOut(LEFT_USER);
    // A hidden value text goes this way as well, so FP_VALUE_TEXT is set only for one that is
    // shown.
    if (hidden) return leftOut(LEFT_HIDDEN);
  }
  // KiCad places a text by the point its justification names (the centre
  // by default); the library by the left end of the baseline. The offset is
  // measured in the library's font: each character takes the height, the
  // last one 0.7 of it.
  const std::string stored = storedText(content, MAX_TEXT_LENGTH, Record::Text);
  const double h = static_cast<double>(height);
  // The stored form has one byte per character, so its size is the character count. An empty text
  // counts as one character, which keeps the width below positive.
  const double characters = std::max<double>(1, static_cast<double>(stored.size()));
  // Three characters of 1 mm height give 2 + 0.7 = 2.7 mm. Centred at angle 0, such a text starts
  // 1.35 mm to the left of KiCad's point and 0.5 mm below it.
  const double w = h * (characters - 1) + 0.7 * h;
  const double along = left ? 0 : right ? -w : -w / 2;
  const double across = bottom ? 0 : top ? -h : -h / 2;  // upwards
  // The reference and value texts are placeholders that a board fills in
  // (the part's reference and value), so their drawn length is unknown
  // anyway: they are re-anchored without a warning.
  const bool placeholder = reference || type == "value";
  // Left and bottom together already name the start of the baseline, so both offsets are zero and
  // nothing is approximated.
  if (!(left && bottom) && !placeholder) warn(WARN_REANCHORED);
  const double a = angle * PI / 180;
  // In the library's frame (y up) the text runs along (cos a, sin a).
  const double x = static_cast<double>(position.x) + along * std::cos(a) - across * std::sin(a);
  // The offset (along, across) is turned by the text's angle before it is added. KiCad's y is
  // negated first, since the offset is measured with y up.
  const double y = -static_cast<double>(position.y) + along * std::sin(a) + across * std::cos(a);
  long long wholeAngle = std::llround(angle);
  if (static_cast<double>(wholeAngle) != angle && !placeholder) warn(WARN_REANCHORED);
  // The remainder of a negative number is negative in C++, so 360 is added before the second
  // remainder: -90 becomes 270.
  const uint32_t held = static_cast<uint32_t>(((wholeAngle % 360) + 360) % 360);
  const double xIn = inches(std::llround(x)), yIn = inches(std::llround(y));
  if (reference) {
    fp_->refX = xIn;
    fp_->refY = yIn;
    fp_->refAngle = held;
    fp_->refHeight = inches(height);
    fp_->refWidth = inches(strokeWidth);
  } else if (type == "value") {
    fp_->valueX = xIn;
    fp_->valueY = yIn;
    fp_->valueAngle = held;
    fp_->valueHeight = inches(height);
    fp_->valueWidth = inches(strokeWidth);
    fp_->flags |= FP_VALUE_TEXT;
  } else {
    FootprintText text;
    text.text = stored;
    text.height = inches(height);
    text.strokeWidth = inches(strokeWidth);
    text.x = xIn;
    text.y = yIn;
    text.angle = held;
    text.mirror = mirror ? 1 : 0;
    fp_->texts.push_back(std::move(text));
  }
}

// Reads and checks one pad and adds it to pads_ at the very end, so a pad that is refused part-way
// leaves nothing behind. What the library cannot hold is refused and not approximated, because a
// changed pad would change the part's connections or its soldering.
void Importer::readPad(const SexprNode& node) {
  KicadPad pad;
  const SexprNode numberNode = node[1];
  // The number may be quoted or bare, and an empty string is accepted; pinName gives such a pad
  // its name later.
  if (!numberNode.isString() && !numberNode.isAtom()) {
    refuse("a pad without its number at line " + std::to_string(node.line()));
    return;
  }
  pad.number = std::string(numberNode.text());
  pad.type = std::string(node[2].text());
  pad.shape = std::string(node[3].text());
  const std::string where = " (pad \"" + pad.number + "\" at line " + std::to_string(node.line()) + ")";
  if (pad.shape == "custom") {
    refuse("a custom pad shape" + where);
    return;
  }
  if (pad.shape == "trapezoid") {
    refuse("a trapezoid pad" + where);
    return;
  }
  if (pad.shape != "circle" && pad.shape != "rect" && pad.shape != "oval" &&
      pad.shape != "roundrect") {
    refuse("an unknown pad shape \"" + pad.shape + "\"" + where);
    return;
  }
  if (pad.type != "smd" && pad.type != "thru_hole" && pad.type != "np_thru_hole" &&
      pad.type != "connect") {
    refuse("an unknown pad type \"" + pad.type + "\"" + where);
    return;
  }
  const SexprNode at = node.find("at");
  if (!at.valid() || !pointOf(at, pad.at)) {
    refuse("a pad without its position" + where);
    return;
  }
  if (at[3].isAtom() && !number(at, 3, pad.angle)) return;
  // A pin's angle is a whole number of degrees. Checking here lets later steps cast the angle to
  // an integer without loss.
  if (pad.angle != std::floor(pad.angle)) {
    refuse("a pad at an angle that is not a whole degree" + where);
    return;
  }
  const SexprNode size = node.find("size");
  if (!size.valid() || !length(size, 1, pad.sx) || !length(size, 2, pad.sy)) {
    if (refusal_.empty()) refuse("a pad without its size" + where);
    return;
  }
  if (pad.sx <= 0 || pad.sy <= 0) {
    refuse("a pad of no size" + where);
    return;
  }
  const SexprNode drill = node.find("drill");
  if (drill.valid()) {
    size_t index = 1;
    bool oval = false;
    // The word "oval" moves the sizes one place on: (drill 0.8) has its number at index 1, (drill
    // oval 0.8 1.2) at 2 and 3.
    if (drill[1].isAtom() && drill[1].text() == "oval") {
      oval = true;
      index = 2;
    }
    if (drill[index].isAtom() && !length(drill, index, pad.drill)) return;
    // Starts equal to the first size, so an oval drill with one size, or with two equal ones, is a
    // round hole and passes. Only differing sizes are refused.
    long long second = pad.drill;
    if (oval && drill[index + 1].isAtom() && !length(drill, index + 1, second)) return;
    if (second != pad.drill) {
      refuse("an oval drill" + where);
      return;
    }
    const SexprNode offset = drill.find("offset");
    Point shift;
    if (offset.valid() && (!pointOf(offset, shift) || shift.x != 0 || shift.y != 0)) {
      if (refusal_.empty()) refuse("a drill offset" + where);
      return;
    }
  }
  const SexprNode layers = node.find("layers");
  for (size_t i = 1; i < layers.size(); ++i) {
    const std::string_view layer = layers[i].text();
    // The wildcards and the outer layers are tested before the general copper test. After them a
    // copper name can only be an inner layer.
    if (layer == "*.Cu") {
      pad.layers.frontCu = pad.layers.innerCu = pad.layers.backCu = true;
    } else if (layer == "F&B.Cu") {
      pad.layers.frontCu = pad.layers.backCu = true;
    } else if (layer == "F.Cu") {
      pad.layers.frontCu = true;
    } else if (layer == "B.Cu") {
      pad.layers.backCu = true;
    } else if (layerKind(layer) == LayerKind::Copper) {
      pad.layers.innerCu = true;
    } else if (layer == "*.Mask" || layer == "F&B.Mask") {
      pad.layers.mask[0] = pad.layers.mask[1] = true;
    } else if (layer == "F.Mask") {
      pad.layers.mask[0] = true;
    } else if (layer == "B.Mask") {
      pad.layers.mask[1] = true;
    } else if (layer == "*.Paste") {
      pad.layers.paste[0] = pad.layers.paste[1] = true;
    } else if (layer == "F.Paste") {
      pad.layers.paste[0] = true;
    } else if (layer == "B.Paste") {
      pad.layers.paste[1] = true;
    } else if (layer == "F.SilkS" || layer == "B.SilkS" || layer == "*.SilkS") {
      pad.layers.silk = true;
    }
  }
  const SexprNode rratio = node.find("roundrect_rratio");
  if (rratio.valid() && !number(rratio, 1, pad.rratio)) return;
  const SexprNode chamferRatio = node.find("chamfer_ratio");
  if (chamferRatio.valid() && !number(chamferRatio, 1, pad.chamferRatio)) return;
  const SexprNode chamfer = node.find("chamfer");
  // The items after the head name the corners, so their number is the list's size less one.
  pad.chamferCorners = chamfer.valid() ? static_cast<int>(chamfer.size()) - 1 : 0;
  // Both are needed: a ratio without corners, or corners with a ratio of 0, cuts nothing off and
  // leaves an ordinary pad.
  pad.chamfered = pad.chamferCorners > 0 && pad.chamferRatio > 0;
  const SexprNode mask = node.find("solder_mask_margin");
  if (mask.valid() && !length(mask, 1, pad.maskMargin)) return;
  const SexprNode paste = node.find("solder_paste_margin");
  if (paste.valid() && !length(paste, 1, pad.pasteMargin)) return;
  const SexprNode pasteRatio = node.find("solder_paste_margin_ratio");
  if (pasteRatio.valid() && !number(pasteRatio, 1, pad.pasteRatio)) return;
  if (node.find("clearance").valid() || node.find("zone_connect").valid() ||
      node.find("thermal_width").valid() || node.find("thermal_gap").valid()) {
    leftOut(LEFT_CLEARANCE);
  }
  if (pad.layers.silk) warn(WARN_SILK_PAD);
  if (pad.type == "np_thru_hole") {
    // KiCad draws copper around a non-plated hole only when the pad is
    // larger than the hole, or not round.
    const bool round = pad.shape == "circle" || pad.shape == "oval";
    // A circle is judged by sx alone. A 3.2 mm circle with a 3.2 mm drill passes as a bare hole
    // even when it names *.Cu, while a 3.5 mm one would keep a copper ring and is refused.
    const bool largerThanHole = pad.sx > pad.drill || (pad.shape != "circle" && pad.sy > pad.drill);
    if (pad.layers.copper() && (!round || largerThanHole)) {
      refuse("a non-plated hole with copper around it" + where);
      return;
    }
    if (pad.drill <= 0) {
      refuse("a non-plated hole without a drill" + where);
      return;
    }
  }
  if (pad.type == "thru_hole" && pad.drill <= 0) {
    refuse("a plated hole without a drill" + where);
    return;
  }
  if (pad.type == "thru_hole" && !pad.layers.copper()) {
    refuse("a plated hole without copper layers" + where);
    return;
  }
  pads_.push_back(std::move(pad));
}

// The library shape of a pad, in the pin's frame: KiCad's x size lies along
// the pin, its y size across.
bool Importer::padShape(const KicadPad& pad, Pad& shape) {
  shape = Pad();
  const std::string where = " (pad \"" + pad.number + "\")";
  if (pad.chamfered) {
    // In a regular octagon of width 1 the corner cuts take 1 - sqrt(1/2), about 0.2929, from each
    // side. Four such cuts on a square pad are the one chamfered shape the library can hold.
    const double octagonRatio = 1.0 - std::sqrt(0.5);
    if (pad.chamferCorners == 4 && pad.sx == pad.sy && pad.rratio == 0 &&
        std::fabs(pad.chamferRatio - octagonRatio) < 1e-6) {
      shape.shape = SHAPE_OCTAGON;
      shape.width = inches(pad.sx);
      return true;
    }
    return refuse("a chamfered pad" + where);
  }
  // Stays 0 for every shape but a rounded rectangle, and for one whose ratio is 0; the latter then
  // becomes a plain square or rectangle below.
  long long radius = 0;
  if (pad.shape == "roundrect") {
    const long long smaller = std::min(pad.sx, pad.sy);
    const double ratio = std::min(0.5, std::max(0.0, pad.rratio));
    radius = std::llround(static_cast<double>(smaller) * ratio);
    // 2 x radius may not exceed the smaller side; KiCad's rounding can give
    // half a nanometre more for an odd side.
    if (2 * radius > smaller) {
      // A smaller side of 333333 nm at ratio 0.5 rounds to a radius of 166667, and twice that
      // exceeds the side by one. The exact half, 166666.5, is stored instead.
      shape.shape = SHAPE_ROUNDED_RECT;
      shape.width = inches(pad.sy);
      shape.len1 = shape.len2 = inchesHalf(pad.sx);
      shape.radius = inchesHalf(smaller);
      return true;
    }
  }
  if (pad.shape == "circle") {
    shape.shape = SHAPE_ROUND;
    shape.width = inches(pad.sx);
  } else if (pad.shape == "oval") {
    shape.shape = SHAPE_OVAL;
  } else if (radius > 0) {
    shape.shape = SHAPE_ROUNDED_RECT;
    shape.radius = inches(radius);
  } else if (pad.sx == pad.sy) {
    shape.shape = SHAPE_SQUARE;
    shape.width = inches(pad.sx);
  } else {
    shape.shape = SHAPE_RECT;
  }
  // Round and square pads are described by their width alone. The others also need their extent
  // along the pin, half of it to each side.
  if (shape.shape != SHAPE_ROUND && shape.shape != SHAPE_SQUARE) {
    shape.width = inches(pad.sy);
    shape.len1 = shape.len2 = inchesHalf(pad.sx);
  }
  return true;
}

// The mask or paste opening of a pad as KiCad computes it: the pad's own
// margin, else the footprint's (the board's is 0 for a footprint alone); a
// paste ratio of the pad's size on top; a shape grown by a positive margin
// has rounded corners of that radius. False when there is no opening.
bool Importer::opening(const KicadPad& pad, const Pad& copper, bool isMask, Pad& result) {
  long long mx = 0, my = 0;
  if (isMask) {
    long long margin = pad.maskMargin != 0 ? pad.maskMargin : footprintMask_;
    // Stops a negative margin at half the smaller side. A pad of 1.0 x 0.5 mm with a margin of
    // -0.3 mm is held at -0.25 mm, which makes the short side 0 and so leaves no opening.
    const long long floor = -std::min(pad.sx, pad.sy) / 2;
    margin = std::max(margin, floor);
    mx = my = margin;
  } else {
    const long long margin = pad.pasteMargin != 0 ? pad.pasteMargin : footprintPaste_;
    const double ratio = pad.pasteRatio != 0 ? pad.pasteRatio : footprintPasteRatio_;
    // The ratio applies to each side by itself: -0.1 on a pad of 1.0 x 0.5 mm takes 0.1 mm off
    // each end and 0.05 mm off each long edge, leaving 0.8 x 0.4 mm.
    mx = margin + std::llround(static_cast<double>(pad.sx) * ratio);
    my = margin + std::llround(static_cast<double>(pad.sy) * ratio);
    mx = std::max(mx, -pad.sx / 2);
    my = std::max(my, -pad.sy / 2);
  }
  const long long sx = pad.sx + 2 * mx, sy = pad.sy + 2 * my;
  if (sx <= 0 || sy <= 0) return false;
  result = copper;
  if (mx == 0 && my == 0) return true;
  switch (copper.shape) {
    case SHAPE_ROUND:
    case SHAPE_OCTAGON:
      result.width = inches(sx);
      return true;
    case SHAPE_OVAL:
      break;
    case SHAPE_SQUARE:
    case SHAPE_RECT:
      // A square pad of 1 mm with a mask margin of 0.05 mm opens as a 1.1 mm square with corners
      // of radius 0.05 mm. Shrinking, or growing by different amounts, keeps the corners sharp.
      if (mx > 0 && mx == my) {
        result.shape = SHAPE_ROUNDED_RECT;
        result.radius = inches(mx);
      } else {
        result.shape = sx == sy ? SHAPE_SQUARE : SHAPE_RECT;
      }
      break;
    case SHAPE_ROUNDED_RECT: {
      // The corner radius follows the smaller margin. It is held to half the smaller side when it
      // grows, and when it shrinks to nothing the shape becomes a plain one.
      const long long radius = std::llround(copper.radius * INCH_TO_NM) + std::min(mx, my);
      if (radius > 0) {
        result.radius = 2 * radius > std::min(sx, sy) ? inchesHalf(std::min(sx, sy)) : inches(radius);
      } else {
        result.shape = sx == sy ? SHAPE_SQUARE : SHAPE_RECT;
        result.radius = 0;
      }
      break;
    }
    default:
      break;
  }
  // The shape may have changed between square and rectangle above, and the two use different
  // fields, so width and lengths are set anew. A square clears the lengths it copied from the
  // copper.
  if (result.shape == SHAPE_SQUARE) {
    result.width = inches(sx);
    result.len1 = result.len2 = 0;
  } else {
    result.width = inches(sy);
    result.len1 = result.len2 = inchesHalf(sx);
  }
  return true;
}

std::string pinName(const std::string& number) {
  return number.empty() ? std::string(EMPTY_PAD_NUMBER) : number;
}

// Works in two passes. Pads with copper and bare holes become pins first; only then are the
// openings without copper fitted, so such a pad may stand in the file before the pin it belongs
// to.
void Importer::makePins() {
  for (const KicadPad& pad : pads_) {
    const bool aperture = !pad.layers.copper() && pad.type != "np_thru_hole";
    if (aperture) continue;
    Pad shape;
    if (!padShape(pad, shape)) return;
    const int angle = static_cast<int>(((static_cast<long long>(pad.angle) % 360) + 360) % 360);
    // Appends the pin together with its entries in pinPositions_ and pinAngles_, which must stay
    // in step. The returned reference is used only until the next pin is appended, as an append
    // may move the pins.
    const auto newPin = [&]() -> Pin& {
      Pin pin;
      bool replaced = false;
      pin.name = utf8ToStoredText(pinName(pad.number), &replaced);
      if (replaced) warn(WARN_TEXT_CHANGED);
      pin.x = inches(pad.at.x);
      pin.y = inches(-pad.at.y);
      pin.angle = static_cast<uint32_t>(angle);
      fp_->pins.push_back(std::move(pin));
      pinPositions_.push_back(pad.at);
      pinAngles_.push_back(angle);
      return fp_->pins.back();
    };
    // Each flag is set together with its slot. When opening() finds nothing left of the shape,
    // both stay untouched and the slot remains free for an aperture-only pad.
    const auto addOpenings = [&](Pin& pin, int side, const Pad& base) {
      const int maskSlot = side == 0 ? SLOT_TOP_MASK : SLOT_BOTTOM_MASK;
      const int pasteSlot = side == 0 ? SLOT_TOP_PASTE : SLOT_BOTTOM_PASTE;
      Pad open;
      if (pad.layers.mask[side] && opening(pad, base, true, open)) {
        pin.pads.slot(maskSlot) = open;
        pin.flags |= side == 0 ? PIN_TOP_MASK : PIN_BOTTOM_MASK;
      }
      if (pad.layers.paste[side] && opening(pad, base, false, open)) {
        pin.pads.slot(pasteSlot) = open;
        pin.flags |= side == 0 ? PIN_TOP_PASTE : PIN_BOTTOM_PASTE;
      }
    };
    if (pad.type == "thru_hole" || pad.type == "np_thru_hole") {
      Pin& pin = newPin();
      pin.holeDiameter = inches(pad.drill);
      const bool plated = pad.type == "thru_hole";
      // A hole that is not plated gets no copper even if its pad names copper layers; readPad has
      // checked that such a pad is no larger than its hole.
      const bool sideCopper[2] = {plated && pad.layers.frontCu, plated && pad.layers.backCu};
      for (int side = 0; side < 2; ++side) {
        const bool openings = pad.layers.mask[side] || pad.layers.paste[side];
        if (!sideCopper[side] && !openings) continue;
        // A side with openings but no copper keeps a pad of shape 0 (no
        // copper): the library writes mask and paste only with their pad.
        Pad copper = shape;
        if (!sideCopper[side]) copper = Pad();
        pin.pads.slot(side == 0 ? SLOT_TOP_PAD : SLOT_BOTTOM_PAD) = copper;
        (side == 0 ? pin.hasTopPad : pin.hasBottomPad) = 1;
        // The openings are computed from the pad's full shape and not from `copper`, which is
        // blank on a side without copper and has no size to start from.
        addOpenings(pin, side, shape);
      }
      if (plated && pad.layers.innerCu) {
        pin.pads.slot(SLOT_INNER_PAD) = shape;
        pin.hasInnerPad = 1;
      }
    } else {
      // Surface-mount: the library holds one side of an SMT pin; a pad on
      // both outer layers becomes a pin on each.
      if (pad.layers.innerCu && !pad.layers.frontCu && !pad.layers.backCu) {
        refuse("a surface-mount pad on inner layers only (pad \"" + pad.number + "\")");
        return;
      }
      for (int side = 0; side < 2; ++side) {
        if (!(side == 0 ? pad.layers.frontCu : pad.layers.backCu)) continue;
        // A plated pin of the same number, place and angle without copper on
        // this side takes the pad as its own outer pad: that is how a pin
        // whose top, inner and bottom pads differ comes out of the export.
        Pin* holder = nullptr;
        const int copperSlot = side == 0 ? SLOT_TOP_PAD : SLOT_BOTTOM_PAD;
        const bool hasMask = pad.layers.mask[side], hasPaste = pad.layers.paste[side];
        const uint32_t maskFlag = side == 0 ? PIN_TOP_MASK : PIN_BOTTOM_MASK;
        const uint32_t pasteFlag = side == 0 ? PIN_TOP_PASTE : PIN_BOTTOM_PASTE;
        // Only pins made so far are searched, so a pad finds its holder only when the pad with the
        // hole comes earlier in the file.
        for (size_t i = 0; i < fp_->pins.size() && !holder; ++i) {
          Pin& candidate = fp_->pins[i];
          // Besides place, angle and name, the mask and paste slots this pad needs must be unused.
          // Otherwise an opening already stored there would be overwritten, and the pad gets a pin
          // of its own.
          if (candidate.holeDiameter > 0 && candidate.pads[copperSlot].shape == SHAPE_NONE &&
              pinPositions_[i].x == pad.at.x && pinPositions_[i].y == pad.at.y &&
              pinAngles_[i] == angle && candidate.name == utf8ToStoredText(pinName(pad.number)) &&
              !(hasMask && (candidate.flags & maskFlag)) &&
              !(hasPaste && (candidate.flags & pasteFlag))) {
            holder = &candidate;
          }
        }
        Pin& pin = holder ? *holder : newPin();
        pin.pads.slot(copperSlot) = shape;
        (side == 0 ? pin.hasTopPad : pin.hasBottomPad) = 1;
        addOpenings(pin, side, shape);
        const int other = 1 - side;
        const bool otherCopper = other == 0 ? pad.layers.frontCu : pad.layers.backCu;
        if (!otherCopper && (pad.layers.mask[other] || pad.layers.paste[other])) {
          warn(WARN_MASK_OTHER_SIDE);
        }
      }
    }
  }
  for (const KicadPad& pad : pads_) {
    if (!pad.layers.copper() && pad.type != "np_thru_hole") fitAperture(pad);
  }
}

// An aperture-only pad (mask or paste without copper) goes into the free
// slot of the pin it is centred on, turned into that pin's frame.
void Importer::fitAperture(const KicadPad& pad) {
  // The order is top mask, top paste, bottom mask, bottom paste, the same in all three arrays.
  // Further down, k < 2 therefore means the top side and an even k a mask. Each opening looks for
  // its pin separately, so one pad may be spread over several pins.
  const bool wanted[4] = {pad.layers.mask[0], pad.layers.paste[0], pad.layers.mask[1],
                          pad.layers.paste[1]};
  const int slots[4] = {SLOT_TOP_MASK, SLOT_TOP_PASTE, SLOT_BOTTOM_MASK, SLOT_BOTTOM_PASTE};
  const uint32_t flags[4] = {PIN_TOP_MASK, PIN_TOP_PASTE, PIN_BOTTOM_MASK, PIN_BOTTOM_PASTE};
  const int angle = static_cast<int>(((static_cast<long long>(pad.angle) % 360) + 360) % 360);
  for (int k = 0; k < 4; ++k) {
    if (!wanted[k]) continue;
    bool fitted = false;
    for (size_t i = 0; i < fp_->pins.size() && !fitted; ++i) {
      Pin& pin = fp_->pins[i];
      if (pinPositions_[i].x != pad.at.x || pinPositions_[i].y != pad.at.y) continue;
      if (pin.flags & flags[k]) continue;
      const bool top = k < 2;
      const int copperSlot = top ? SLOT_TOP_PAD : SLOT_BOTTOM_PAD;
      const bool hasSide = top ? pin.hasTopPad : pin.hasBottomPad;
      if (pin.holeDiameter == 0) {
        // An SMT pin is written with its one side only.
        const bool topSide = pin.hasTopPad && pin.pads[SLOT_TOP_PAD].shape != 0;
        // An opening on the side where a surface-mount pin has no copper would be lost in writing,
        // so the search moves on to the next pin.
        if (top != topSide) continue;
      }
      // The angle of the opening as seen from the pin. For an opening at 0 degrees on a pin at 90
      // it is 270.
      const int turn = ((angle - pinAngles_[i]) % 360 + 360) % 360;
      KicadPad turned = pad;
      if (pad.shape != "circle") {
        // A quarter turn exchanges the sides: 2 x 1 mm becomes 1 x 2 mm in the pin's frame. A half
        // turn changes nothing on these symmetric shapes, and any other angle cannot be expressed
        // in the pin's slot.
        if (turn == 90 || turn == 270) {
          std::swap(turned.sx, turned.sy);
        } else if (turn != 0 && turn != 180) {
          continue;
        }
      }
      Pad shape, open;
      if (!padShape(turned, shape)) return;
      if (!opening(turned, shape, k % 2 == 0, open)) {
        fitted = true;  // no opening at all: nothing is lost
        break;
      }
      // The opening needs a pad on its side to be written, as in makePins, so an empty one is put
      // there.
      if (!hasSide) {
        pin.pads.slot(copperSlot) = Pad();
        (top ? pin.hasTopPad : pin.hasBottomPad) = 1;
      }
      pin.pads.slot(slots[k]) = open;
      pin.flags |= flags[k];
      fitted = true;
    }
    // Counted and not reported at once, because warn() would keep only the first detail.
    if (!fitted && refusal_.empty()) ++unfitApertures_;
  }
}

// Whether the footprint, written as the library writer writes it, reads back
// without an error into a footprint that the writer writes the same way: the
// same text twice means nothing was lost to the format. The footprint is
// lent to the check and handed back.
bool readsBack(std::unique_ptr<Footprint>& footprint, std::string& why, std::string& written) {
  Library library;
  library.footprints.push_back(std::move(footprint));
  // Each way out after the move has to pass through this, or the caller would be left with an
  // empty pointer.
  const auto giveBack = [&](bool result) {
    footprint = std::move(library.footprints.front());
    return result;
  };
  if (!libraryWritable(library)) {
    why = "a surface-mount pin without a pad";
    return giveBack(false);
  }
  const std::string text = libraryAsText(library);
  LoadState load;
  LoadListener listener;
  std::string firstError;
  // Keeps the first error only, for the message in `why`.
  listener.onMessage = [&](const LoadMessage& message) {
    if (message.severity == Severity::Error && firstError.empty()) firstError = message.text;
  };
  load.listener = &listener;
  loadLinesFromText(load.reader, text);
  Library back;
  readLibrary(load, back);
  // Comparing the second text with the first also catches values that read without an error but
  // come back different.
  if (firstError.empty() && load.loadErrorCount == 0 && back.count() == 1 &&
      back.footprints[0]->errorCount == 0 && libraryWritable(back) && libraryAsText(back) == text) {
    written = text;
    return giveBack(true);
  }
  // Asked only after a failure, to name the record that is too long where that is the cause.
  const SaveProblem problem = findSaveProblem(library);
  if (problem.kind == SaveProblem::LINE_TOO_LONG) {
    why = "the " + problem.record + " record is too long for a library line";
  } else {
    why = "the library would not read it back" + (firstError.empty() ? "" : " (" + firstError + ")");
  }
  return giveBack(false);
}

// Completes the footprint with what depends on all of it: the total of unfit openings, the room
// for each free text, the extent and the pin count. It must run after makePins and before the
// round trip, which checks the result.
void Importer::finish() {
  Footprint& fp = *fp_;
  fp.units = UNITS_NM;
  if (unfitApertures_ > 0) {
    warn(WARN_UNFIT_APERTURE,
         std::to_string(unfitApertures_) + " opening" + (unfitApertures_ == 1 ? "" : "s") +
             " of aperture-only pads fit no pin's free mask or paste slot, left out");
  }
  // A free text's line holds its numbers too: a text longer than the rest of
  // the line leaves is cut to it.
  for (FootprintText& text : fp.texts) {
    // Written in the same units and with the same formatter as a library file to learn how many
    // characters the numbers take; the string itself is not stored.
    const std::string numbers = formatNumber(text.height * INCH_TO_NM) + " " +
                                formatNumber(text.x * INCH_TO_NM) + " " +
                                formatNumber(text.y * INCH_TO_NM) + " " +
                                std::to_string(flipAngle(text.angle)) + " " +
                                formatNumber(text.strokeWidth * INCH_TO_NM) + " " +
                                std::to_string(text.mirror) + " " + std::to_string(text.tag);
    const size_t fixed = sizeof("  text: \"\" ") - 1 + numbers.size();
    // The sizes are unsigned, so the comparison prevents a wrap to a huge value when the numbers
    // alone fill the line.
    const size_t room = MAX_SAVED_LINE_LENGTH > fixed ? MAX_SAVED_LINE_LENGTH - fixed : 0;
    if (text.text.size() > room) {
      text.text.resize(room);
      warn(WARN_TEXT_CHANGED, std::string("texts changed to fit the library format: a text cut to ") +
                                  std::to_string(room) + " characters");
    }
  }
  if (haveCourtyard_) {
    // Negating y exchanges top and bottom, so the largest KiCad y gives the smallest here: a box
    // with y from -2 to 1 becomes -1 to 2.
    fp.selRect[0] = inches(box_[0]);
    fp.selRect[1] = inches(-box_[3]);
    fp.selRect[2] = inches(box_[2]);
    fp.selRect[3] = inches(-box_[1]);
  } else {
    // Without a courtyard the extent is that of the pins and the outlines.
    bool any = false;
    // Stays all zeros for a footprint without pins and outlines. Pins count by their centres and
    // outlines by their corners; pad sizes and stroke widths do not widen it.
    double r[4] = {0, 0, 0, 0};
    const auto add = [&](double x, double y) {
      if (!any) {
        r[0] = r[2] = x;
        r[1] = r[3] = y;
        any = true;
      }
      r[0] = std::min(r[0], x);
      r[1] = std::min(r[1], y);
      r[2] = std::max(r[2], x);
      r[3] = std::max(r[3], y);
    };
    for (const Pin& pin : fp.pins) add(pin.x, pin.y);
    for (const Polyline& polyline : fp.polylines) {
      add(polyline.x, polyline.y);
      for (const Corner& corner : polyline.corners) add(corner.x, corner.y);
    }
    for (int i = 0; i < 4; ++i) fp.selRect[i] = r[i];
  }
  fp.declaredPinCount = static_cast<uint32_t>(fp.pins.size());
}

// Runs the import in order: header, name, margins, items, pins, completion, round trip. The early
// checks write result_.refusal directly and return, while the readers record theirs in refusal_,
// which is copied over once after makePins. The footprint is handed over as the last step, so the
// result holds one only when everything succeeded.
void Importer::run(std::string_view text, const std::string& name) {
  SexprDocument document;
  std::string error;
  if (!document.parse(text, error)) {
    result_.refusal = "not a readable s-expression file: " + error;
    return;
  }
  const SexprNode root = document.root();
  const std::string_view head = root.head();
  if (head != "footprint" && head != "module") {
    result_.refusal = "not a KiCad footprint file";
    return;
  }
  const SexprNode version = root.find("version");
  // A file without a version is accepted. One that states a version must state a readable number
  // no later than the limit.
  if (version.valid()) {
    double value = 0;
    if (!version[1].isAtom() || !readNumber(version[1].text(), value)) {
      result_.refusal = "a version that does not read";
      return;
    }
    if (value > static_cast<double>(FOOTPRINT_FORMAT_VERSION_READ)) {
      result_.refusal = "format version " + std::string(version[1].text()) +
                        " is later than " + std::to_string(FOOTPRINT_FORMAT_VERSION_READ) +
                        ", the latest this import has been proven on";
      return;
    }
  }

  // The name: KiCad names a footprint by its file.
  bool replaced = false;
  fp_->name = utf8ToStoredText(name, &replaced);
  if (replaced) warn(WARN_TEXT_CHANGED);
  // The name is refused and not cut or altered like other texts, because it identifies the
  // footprint.
  if (fp_->name.empty() || fp_->name.size() > MAX_SAVED_NAME_LENGTH) {
    result_.refusal = "a name of " + std::to_string(fp_->name.size()) +
                      " characters (a library name line holds 1 to " +
                      std::to_string(MAX_SAVED_NAME_LENGTH) + ")";
    return;
  }
  for (unsigned char c : fp_->name) {
    if (c < 0x20 || c == '"' || c == 0x7F) {
      result_.refusal = "a name with a control character or double quote";
      return;
    }
  }

  // Margins the footprint sets for all its pads come first.
  for (size_t i = 1; i < root.size(); ++i) {
    const SexprNode item = root[i];
    const std::string_view kind = item.head();
    // The return value is not needed: a margin that does not read sets refusal_, and the loop
    // below then does not start.
    if (kind == "solder_mask_margin") length(item, 1, footprintMask_);
    if (kind == "solder_paste_margin") length(item, 1, footprintPaste_);
    if (kind == "solder_paste_ratio" || kind == "solder_paste_margin_ratio") {
      number(item, 1, footprintPasteRatio_);
    }
    if (kind == "clearance" || kind == "zone_connect" || kind == "thermal_width" ||
        kind == "thermal_gap") {
      leftOut(LEFT_CLEARANCE);
    }
  }
  // Ends at the first refusal. Items of a kind without a branch here are passed over without a
  // note.
  for (size_t i = 1; i < root.size() && refusal_.empty(); ++i) {
    const SexprNode item = root[i];
    const std::string_view kind = item.head();
    if (kind == "descr") {
      // Converted once more in full only to learn the length before the cut. storedText is told to
      // keep quiet about the cut, and the warning below gives both lengths.
      const std::string full = utf8ToStoredText(item[1].text());
      fp_->description =
          storedText(item[1].text(), MAX_SAVED_DESCRIPTION_LENGTH, Record::Description, true);
      if (full.size() > MAX_SAVED_DESCRIPTION_LENGTH) {
        warn("descriptions shortened to the library line",
             "description shortened from " + std::to_string(full.size()) + " to " +
                 std::to_string(MAX_SAVED_DESCRIPTION_LENGTH) + " characters");
      }
    } else if (kind == "property") {
      const std::string_view key = item[1].text();
      // The closing quote may stand past the line's limit, as for the
      // description.
      if (key == "Author") {
        fp_->author = storedText(item[2].text(),
                                 MAX_SAVED_LINE_LENGTH - (sizeof("author: \"") - 1),
                                 Record::Author);
      }
      if (key == "Centroid") readCentroid(item);
      if (key == "Centroid type") {
        double type = 0;
        if (readNumber(item[2].text(), type) && type >= 0 && type < 4294967296.0 &&
            type == std::floor(type)) {
          fp_->centroidType = static_cast<uint32_t>(type);
        }
      }
      if (key == "Source") {
        fp_->source = storedText(item[2].text(),
                                 MAX_SAVED_LINE_LENGTH - (sizeof("source: \"") - 1),
                                 Record::Source);
      }
    } else if (kind == "tags") {
      leftOut(LEFT_TAGS);
    } else if (kind == "model") {
      leftOut(LEFT_MODEL);
    } else if (kind == "zone") {
      // A keep-out area holds no copper and can be left out, but a real zone is part of the
      // footprint's copper, so dropping it would change the part.
      if (!item.find("keepout").valid()) {
        refuse("a copper zone at line " + std::to_string(item.line()));
      } else {
        leftOut(LEFT_KEEPOUT);
      }
    } else if (kind == "pad") {
      readPad(item);
    } else if (kind == "fp_text") {
      readText(item);
    } else if (kind == "fp_line" || kind == "fp_rect" || kind == "fp_circle" ||
               kind == "fp_arc" || kind == "fp_poly" || kind == "fp_curve") {
      readGraphic(item);
    }
  }
  if (refusal_.empty()) makePins();
  if (!refusal_.empty()) {
    result_.refusal = refusal_;
    return;
  }
  finish();
  std::string why;
  // On success this also fills result_.libraryText with the text that was proven to read back.
  if (!readsBack(fp_, why, result_.libraryText)) {
    result_.refusal = why;
    return;
  }
  result_.footprint = std::move(fp_);
}

}  // namespace

ImportedFootprint importFootprint(std::string_view fileText, const std::string& name) {
  ImportedFootprint result;
  Importer(result).run(fileText, name);
  // A refused import reports its reason alone; warnings collected before the refusal would
  // describe a footprint that does not exist.
  if (!result.footprint) {
    result.warnings.clear();
    result.leftOut.clear();
  }
  return result;
}

ImportedFootprint importFootprintFile(const std::string& path, const std::string& name) {
  ImportedFootprint result;
  platform::File file = platform::openReadableText(path);
  if (!file) {
    result.refusal = "the file cannot be read";
    return result;
  }
  const size_t limit = SexprLimits().maxBytes;
  std::string text;
  char buffer[65536];
  // The size is checked after each block, so an oversized file is given up after at most one block
  // beyond the limit and is not read whole.
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
    text.append(buffer, got);
    if (text.size() > limit) {
      result.refusal = "the file is larger than " + std::to_string(limit >> 20) + " MB";
      return result;
    }
  }
  // fread returns 0 both at the end of the file and on an error. Without this test a file that
  // broke off would be imported as if it were complete.
  if (std::ferror(file.get())) {
    result.refusal = "the file cannot be read";
    return result;
  }
  return importFootprint(text, name);
}

}  // namespace kicad
