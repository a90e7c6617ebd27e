#include "plot/aperture_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "library/pad_geometry.h"

const char* plotLayerName(int layer) {
  // The names stand in the order of the layer numbers, so the array and PLOT_LAYER_COUNT have to
  // grow together.
  static const char* const names[] = {"Top", "Inner", "Bottom", "Silk", "BSilk", "Holes"};
  return layer >= 0 && layer < PLOT_LAYER_COUNT ? names[layer] : "";
}

namespace {

constexpr double MIN_PEN_WIDTH = 0.00001;
constexpr double MIN_HOLE_DIAMETER = 0.0001;
constexpr double MIN_GLUE_DIAMETER = 0.002;
constexpr double DEFAULT_GLUE_DIAMETER = 0.02;
constexpr double LABEL_PEN = 0.001;
constexpr double FRAME_PEN = 0.0025;
constexpr double TITLE_PEN = 0.0075;
constexpr double PIN_NAME_PEN = 0.0007;

// How many sizes a kind compares, and whether it compares the orientation.
int comparedSizes(int kind) {
  switch (kind) {
    case APERTURE_CIRCLE:
    case APERTURE_SQUARE:
    case APERTURE_OCTAGON:
    case APERTURE_GLUE:
      return 1;
    case APERTURE_RECTANGLE:
    case APERTURE_OBROUND:
      return 3;
    case APERTURE_ROUNDED_RECTANGLE:
      return 4;
    default:
      // Kinds that compare no size are told apart by kind alone, so a list holds one centroid
      // marker however many footprints ask for it.
      return 0;
  }
}

bool comparesOrientation(int kind) {
  // Squares are left out: addPadAperture() does store their orientation, but a quarter turn gives
  // the same square, so both share the first one's entry.
  return kind == APERTURE_RECTANGLE || kind == APERTURE_ROUNDED_RECTANGLE ||
         kind == APERTURE_OBROUND;
}

}  // namespace

namespace {

// The identity of an aperture: exactly what its kind compares, -0.0 taken as
// 0.0 so that the map's ordering agrees with == on doubles. False when a
// compared size is NaN: such an aperture equals nothing.
bool identityOf(const Aperture& aperture, ApertureKey& identity) {
  // Unused places stay 0, so a round pad whose lengths differ from another's still matches it on
  // width alone.
  double key[4] = {0, 0, 0, 0};
  int sizes = comparedSizes(aperture.kind);
  for (int i = 0; i < sizes; ++i) {
    if (std::isnan(aperture.sizes[i])) return false;
    key[i] = aperture.sizes[i] + 0.0;
  }
  identity = ApertureKey(aperture.kind,
                         comparesOrientation(aperture.kind) ? aperture.orientation : 0, key[0],
                         key[1], key[2], key[3]);
  return true;
}

}  // namespace

size_t ApertureKeyHash::operator()(const ApertureKey& key) const {
  uint64_t hash = (uint64_t(uint32_t(std::get<0>(key))) << 32) ^ uint32_t(std::get<1>(key));
  auto mix = [&hash](double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    hash = (hash ^ bits) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  };
  mix(std::get<2>(key));
  mix(std::get<3>(key));
  mix(std::get<4>(key));
  mix(std::get<5>(key));
  return static_cast<size_t>(hash);
}

int findOrAddAperture(ApertureList& list, const Aperture& wanted) {
  ApertureKey identity;
  bool indexable = identityOf(wanted, identity);
  if (indexable) {
    if (list.haveLast && identity == list.lastIdentity) return list.lastDcode;
    auto found = list.lookup.find(identity);
    if (found != list.lookup.end()) {
      list.haveLast = true;
      list.lastIdentity = identity;
      list.lastDcode = list.entries[found->second].dcode;
      return list.lastDcode;
    }
  }
  Aperture added = wanted;
  added.dcode = FIRST_DCODE + static_cast<int>(list.entries.size());
  list.entries.push_back(added);
  list.positionOfDcode.push_back(list.entries.size() - 1);
  if (indexable) {
    list.lookup.emplace(identity, list.entries.size() - 1);
    list.haveLast = true;
    list.lastIdentity = identity;
    list.lastDcode = added.dcode;
  }
  if (added.kind == APERTURE_ROUNDED_RECTANGLE) list.needsRoundedRectangleMacro = true;
  return added.dcode;
}

namespace {

int addCircle(ApertureList& list, double diameter) {
  Aperture circle;
  circle.kind = APERTURE_CIRCLE;
  circle.sizes[0] = diameter;
  return findOrAddAperture(list, circle);
}

int addMarker(ApertureList& list, int kind, double size = 0) {
  Aperture marker;
  marker.kind = kind;
  marker.sizes[0] = size;
  return findOrAddAperture(list, marker);
}

int addPen(ApertureList& list, double width) {
  // NaN fails the comparison as well, so it too gives 0, no pen; a width of exactly 0.00001 is
  // still accepted.
  return width >= MIN_PEN_WIDTH ? addCircle(list, width) : 0;
}

}  // namespace

int apertureKindOfPad(uint32_t shape) {
  switch (shape) {
    case SHAPE_ROUND: return APERTURE_CIRCLE;
    case SHAPE_SQUARE: return APERTURE_SQUARE;
    case SHAPE_RECT: return APERTURE_RECTANGLE;
    case SHAPE_ROUNDED_RECT: return APERTURE_ROUNDED_RECTANGLE;
    case SHAPE_OVAL: return APERTURE_OBROUND;
    case SHAPE_OCTAGON: return APERTURE_OCTAGON;
    default: return 0;
  }
}

int addPadAperture(ApertureList& list, const Pad& pad, uint32_t pinAngle) {
  const int kind = apertureKindOfPad(pad.shape);
  if (kind == 0) return 0;
  Aperture aperture;
  aperture.kind = kind;
  aperture.orientation = padTurned(pad.shape, pinAngle) ? 1 : 0;
  aperture.sizes[0] = pad.width;
  aperture.sizes[1] = pad.len1;
  aperture.sizes[2] = pad.len2;
  aperture.sizes[3] = pad.radius;
  return findOrAddAperture(list, aperture);
}

namespace {

bool isSize(double value) { return std::isfinite(value) && value >= 0; }

// The sizes of a pad's aperture definition: its width, the sum of its two
// lengths and its corner radius, as far as its shape uses them.
bool padSizesValid(const Pad& pad) {
  if (pad.shape == SHAPE_NONE || pad.shape > SHAPE_OCTAGON) return true;
  if (!isSize(pad.width)) return false;
  if (pad.shape == SHAPE_ROUND || pad.shape == SHAPE_SQUARE || pad.shape == SHAPE_OCTAGON) {
    return true;
  }
  // The sum is what has to be a size: lengths of -0.01 and 0.05 pass as 0.04, while infinities of
  // opposite sign give NaN and fail.
  if (!isSize(pad.len1 + pad.len2)) return false;
  return pad.shape != SHAPE_ROUNDED_RECT || isSize(pad.radius);
}

// A pen below the smallest width draws nothing, so only a width that would be
// used must be finite; a polyline's width is always its pen.
bool penValid(double width) { return !(width >= MIN_PEN_WIDTH) || std::isfinite(width); }

}  // namespace

std::string invalidPlotSize(const Footprint& footprint) {
  // The select rectangle places the footprint on the sheet.
  for (double side : footprint.selRect) {
    if (!std::isfinite(side)) return "select rectangle size";
  }
  if (!std::isfinite(footprint.refHeight) || !penValid(footprint.refWidth)) {
    return "ref text size";
  }
  if ((footprint.flags & FP_VALUE_TEXT) &&
      (!std::isfinite(footprint.valueHeight) || !penValid(footprint.valueWidth))) {
    return "value text size";
  }
  for (const FootprintText& text : footprint.texts) {
    if (!std::isfinite(text.height) || !penValid(text.strokeWidth)) return "text size";
  }
  for (const Polyline& polyline : footprint.polylines) {
    if (!isSize(polyline.width)) return "outline pen size";
  }
  if (footprint.flags & FP_GLUE) {
    for (const GlueSpot& spot : footprint.glueSpots) {
      if (!penValid(spot.diameter)) return "adhesive size";
    }
  }
  // The pin's name is put into the text only for the pin that fails.
  for (const Pin& pin : footprint.pins) {
    for (int slot : {SLOT_TOP_PAD, SLOT_INNER_PAD, SLOT_BOTTOM_PAD}) {
      if (!padSizesValid(pin.pads[slot])) return "pad size at pin \"" + pin.name + "\"";
    }
    if (!penValid(pin.holeDiameter)) return "hole size at pin \"" + pin.name + "\"";
  }
  return "";
}

namespace {

// Every aperture the footprint needs, in the order a plot registers them,
// found or added in `lists`.
FootprintApertures collectInto(ApertureList (&lists)[PLOT_LAYER_COUNT], int& framePenDcode,
                               int& titlePenDcode, const Footprint& footprint) {
  ApertureList& top = lists[LAYER_TOP];
  ApertureList& silk = lists[LAYER_SILK];
  FootprintApertures codes;

  codes.refTextDcode = addPen(silk, footprint.refWidth);
  codes.labelDcode = addCircle(top, LABEL_PEN);
  framePenDcode = addCircle(silk, FRAME_PEN);
  titlePenDcode = addCircle(silk, TITLE_PEN);

  if (footprint.flags & FP_VALUE_TEXT) {
    codes.valueTextDcode = addPen(silk, footprint.valueWidth);
  }
  if (footprint.flags & FP_CENTROID) {
    codes.centroidDcode = addMarker(silk, APERTURE_CENTROID);
    silk.needsCentroidMacro = true;
  }
  if (footprint.flags & FP_CENTROID_ANGLE) {
    // The centroid angle is held as read; -90 and 450 point as 270 and 90.
    // Without the reduction the kind would run into the glue kinds.
    int quarter = static_cast<int>(reduceAngle(footprint.centroidAngle) / 90);
    codes.angleDcode = addMarker(silk, APERTURE_ANGLE_0 + quarter);
    silk.needsAngleMacro = true;
  }
  codes.textDcodes.reserve(footprint.texts.size());
  for (const FootprintText& text : footprint.texts) {
    codes.textDcodes.push_back(addPen(silk, text.strokeWidth));
  }
  codes.polylineDcodes.reserve(footprint.polylines.size());
  for (const Polyline& polyline : footprint.polylines) {
    codes.polylineDcodes.push_back(addCircle(silk, polyline.width));
  }
  codes.glueDcodes.assign(footprint.glueSpots.size(), 0);
  if (footprint.flags & FP_GLUE) {
    for (size_t i = 0; i < footprint.glueSpots.size(); ++i) {
      const GlueSpot& spot = footprint.glueSpots[i];
      silk.needsGlueMacros = true;
      codes.glueDcodes[i] = spot.diameter >= MIN_GLUE_DIAMETER
                                ? addMarker(silk, APERTURE_GLUE, spot.diameter)
                                : addMarker(silk, APERTURE_DEFAULT_GLUE, DEFAULT_GLUE_DIAMETER);
    }
  }
  codes.pins.reserve(footprint.pins.size());
  for (const Pin& pin : footprint.pins) {
    const Pad& topPad = pin.pads[SLOT_TOP_PAD];
    const Pad& bottomPad = pin.pads[SLOT_BOTTOM_PAD];
    PinDcodes pinCodes;
    pinCodes.topPadDcode = addPadAperture(top, topPad, pin.angle);
    pinCodes.innerPadDcode =
        addPadAperture(lists[LAYER_INNER], pin.pads[SLOT_INNER_PAD], pin.angle);
    pinCodes.bottomPadDcode = addPadAperture(lists[LAYER_BOTTOM], bottomPad, pin.angle);
    pinCodes.holeDcode = pin.holeDiameter >= MIN_HOLE_DIAMETER
                             ? addCircle(lists[LAYER_HOLES], pin.holeDiameter)
                             : 0;
    codes.pins.push_back(pinCodes);
    if (topPad.shape != SHAPE_NONE || pin.holeDiameter > 0) {
      codes.pinNameDcode = addCircle(silk, PIN_NAME_PEN);
    }
    if (bottomPad.shape != SHAPE_NONE && pin.holeDiameter == 0) {
      codes.bottomPinNameDcode = addCircle(lists[LAYER_BSILK], PIN_NAME_PEN);
    }
  }
  return codes;
}

}  // namespace

FootprintApertures collectFootprintApertures(PlotState& plot, const Footprint& footprint) {
  return collectInto(plot.apertureLists, plot.framePenDcode, plot.titlePenDcode, footprint);
}

CollectedApertures collectAperturesApart(const Footprint& footprint) {
  CollectedApertures collected;
  collected.codes = collectInto(collected.lists, collected.framePenDcode,
                                collected.titlePenDcode, footprint);
  // Only the entries are merged; the index would only take up memory.
  for (ApertureList& list : collected.lists) list.lookup.clear();
  return collected;
}

FootprintApertures mergeCollectedApertures(PlotState& plot, const CollectedApertures& collected) {
  // The footprint's own list holds each aperture once, in the order of its
  // first use, which is where registering them in turn adds it to the
  // plot's list when that has none the same.
  std::vector<int> dcodes[PLOT_LAYER_COUNT];
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
    const ApertureList& own = collected.lists[layer];
    ApertureList& list = plot.apertureLists[layer];
    dcodes[layer].reserve(own.entries.size());
    for (const Aperture& aperture : own.entries) {
      dcodes[layer].push_back(findOrAddAperture(list, aperture));
    }
    list.needsCentroidMacro = list.needsCentroidMacro || own.needsCentroidMacro;
    list.needsAngleMacro = list.needsAngleMacro || own.needsAngleMacro;
    list.needsGlueMacros = list.needsGlueMacros || own.needsGlueMacros;
  }
  auto in = [&dcodes](int layer, int dcode) {
    return dcode < FIRST_DCODE ? dcode : dcodes[layer][static_cast<size_t>(dcode - FIRST_DCODE)];
  };
  const FootprintApertures& own = collected.codes;
  FootprintApertures codes;
  codes.labelDcode = in(LAYER_TOP, own.labelDcode);
  codes.refTextDcode = in(LAYER_SILK, own.refTextDcode);
  codes.valueTextDcode = in(LAYER_SILK, own.valueTextDcode);
  codes.centroidDcode = in(LAYER_SILK, own.centroidDcode);
  codes.angleDcode = in(LAYER_SILK, own.angleDcode);
  codes.pinNameDcode = in(LAYER_SILK, own.pinNameDcode);
  codes.bottomPinNameDcode = in(LAYER_BSILK, own.bottomPinNameDcode);
  plot.framePenDcode = in(LAYER_SILK, collected.framePenDcode);
  plot.titlePenDcode = in(LAYER_SILK, collected.titlePenDcode);
  codes.textDcodes.reserve(own.textDcodes.size());
  for (int dcode : own.textDcodes) codes.textDcodes.push_back(in(LAYER_SILK, dcode));
  codes.glueDcodes.reserve(own.glueDcodes.size());
  for (int dcode : own.glueDcodes) codes.glueDcodes.push_back(in(LAYER_SILK, dcode));
  codes.polylineDcodes.reserve(own.polylineDcodes.size());
  for (int dcode : own.polylineDcodes) codes.polylineDcodes.push_back(in(LAYER_SILK, dcode));
  codes.pins.reserve(own.pins.size());
  for (const PinDcodes& pin : own.pins) {
    codes.pins.push_back({in(LAYER_TOP, pin.topPadDcode), in(LAYER_INNER, pin.innerPadDcode),
                          in(LAYER_BOTTOM, pin.bottomPadDcode), in(LAYER_HOLES, pin.holeDcode)});
  }
  return codes;
}

namespace {

// NaN sizes order after every number (and equal to one another), so the
// ordering stays strict and weak whatever the sizes hold.
bool sizeLess(double a, double b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

}  // namespace

void sortApertureList(ApertureList& list) {
  // A stable sort keeps entries equal on all three keys in the order of
  // first use, as exchanging neighbours would.
  std::stable_sort(list.entries.begin(), list.entries.end(),
                   [](const Aperture& a, const Aperture& b) {
                     // Only the first size takes part in the order, so rectangles of equal width
                     // and different length keep their relative places. Codes already handed out
                     // stay valid because each entry carries its own.
                     if (a.kind != b.kind) return a.kind < b.kind;
                     if (a.orientation != b.orientation) return a.orientation < b.orientation;
                     return sizeLess(a.sizes[0], b.sizes[0]);
                   });
  // The indexes refer to positions, which the sort has changed.
  list.lookup.clear();
  list.positionOfDcode.assign(list.entries.size(), 0);
  for (size_t i = 0; i < list.entries.size(); ++i) {
    ApertureKey identity;
    if (identityOf(list.entries[i], identity)) list.lookup.emplace(identity, i);
    const int code = list.entries[i].dcode - FIRST_DCODE;
    if (code >= 0 && static_cast<size_t>(code) < list.positionOfDcode.size()) {
      list.positionOfDcode[static_cast<size_t>(code)] = i;
    }
  }
}

// The pointer leads into list.entries, so it has to be fetched again after the list is added to,
// sorted or cleared.
const Aperture* apertureWithDcode(const ApertureList& list, int dcode) {
  if (dcode < FIRST_DCODE) return nullptr;
  size_t code = static_cast<size_t>(dcode - FIRST_DCODE);
  if (code >= list.positionOfDcode.size()) return nullptr;
  const Aperture& entry = list.entries[list.positionOfDcode[code]];
  // A position left at 0 by the reset in sortApertureList() could lead to another code's entry,
  // which this comparison turns into null.
  return entry.dcode == dcode ? &entry : nullptr;
}

void clearApertureList(ApertureList& list) {
  list.entries.clear();
  list.lookup.clear();
  list.haveLast = false;
  list.positionOfDcode.clear();
  list.needsRoundedRectangleMacro = false;
  list.needsCentroidMacro = false;
  list.needsAngleMacro = false;
  list.needsGlueMacros = false;
}
