#include "plot/footprint_render.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "library/side_geometry.h"
#include "plot/gerber_header.h"
#include "plot/gerber_primitives.h"
#include "plot/stroke_text.h"

namespace {

constexpr double CELL_GAP = 0.05;
constexpr double ROW_GAP = 0.1;
constexpr double LABEL_HEIGHT = 0.025;
constexpr double LABEL_DROP = 0.04;
constexpr double PIN_NAME_MIN = 0.007;
constexpr double PIN_NAME_MAX = 0.04;
constexpr int ARC_SEGMENTS = 18;      // 90 degrees in 5 degree steps
constexpr double ARC_STEP_DEGREES = 5.0;

const StrokeFont& fontOf(const PlotState& plot) {
  return plot.font ? *plot.font : strokeFont();
}

// Selects the element's aperture; false when it has none that a file can
// select, so the element is left out instead of being drawn with whatever
// aperture the file had selected before.
bool selectPen(LayerFile& layer, int dcode) {
  if (dcode < FIRST_DCODE || dcode > LAST_DCODE) return false;
  selectAperture(layer, dcode);
  return true;
}

bool isOblong(uint32_t shape) {
  return shape == SHAPE_RECT || shape == SHAPE_ROUNDED_RECT || shape == SHAPE_OVAL;
}

int quarterTurnsOf(uint32_t angle) { return static_cast<int>(angle / 90); }

// A side of non-zero style: a quarter of the axis-parallel ellipse through
// both ends, clockwise for style 1 and counter-clockwise otherwise.
void drawSide(LayerFile& layer, double x1, double y1, double x2, double y2, uint32_t style) {
  QuarterEllipse arc;
  if (!quarterEllipseOf(x1, y1, x2, y2, style, arc)) {
    drawLine(layer, x1, y1, x2, y2);
    return;
  }
  const double a0 = arc.startDegrees;
  const double cx = arc.cx, cy = arc.cy, rx = arc.rx, ry = arc.ry;
  const double step = arc.sweepDegrees < 0 ? -ARC_STEP_DEGREES : ARC_STEP_DEGREES;

  double fromX = x1, fromY = y1;
  for (int k = 1; k < ARC_SEGMENTS; ++k) {
    const double a = (a0 + k * step) * DEG_TO_RAD;
    const double toX = cx + rx * std::cos(a);
    const double toY = cy + ry * std::sin(a);
    drawLine(layer, fromX, fromY, toX, toY);
    fromX = toX;
    fromY = toY;
  }
  drawLine(layer, fromX, fromY, x2, y2);
}

void drawPolyline(LayerFile& silk, const Polyline& line, double dx, double dy) {
  const double startX = line.x + dx, startY = line.y + dy;
  double x = startX, y = startY;
  int corners = line.cornerCount;
  if (corners < 0) corners = 0;
  if (static_cast<size_t>(corners) > line.corners.size()) {
    corners = static_cast<int>(line.corners.size());
  }
  for (int i = 0; i < corners; ++i) {
    const Corner& corner = line.corners[i];
    const double toX = corner.x + dx, toY = corner.y + dy;
    drawSide(silk, x, y, toX, toY, corner.sideStyle);
    x = toX;
    y = toY;
  }
  if (line.closed != 0) drawSide(silk, x, y, startX, startY, line.closeStyle);
}

// Starts a row below the last one. Its baseline assumes a height of 0 until a
// footprint with a height is measured into it, so even a row of flat
// footprints lies below the one before.
void startRow(SheetLayout& layout) {
  const double previousBaseline = layout.rowBaseline.empty() ? 0 : layout.rowBaseline.back();
  layout.rowHeight.push_back(0);
  layout.rowUsedWidth.push_back(0);
  layout.rowBaseline.push_back(layout.rowBaseline.empty() ? 0 : previousBaseline - ROW_GAP);
}

}  // namespace

std::string footprintLabel(const Footprint& footprint) {
  std::string label = footprint.name;
  if (footprint.plotCount > 0) {
    char copy[24];
    snprintf(copy, sizeof copy, " (%u)", static_cast<unsigned>(footprint.plotCount) + 1u);
    label += copy;
  }
  return label;
}

double cellWidth(const Footprint& footprint) {
  const double boxWidth = footprint.selRect[2] - footprint.selRect[0];
  const double labelWidth = LABEL_HEIGHT * static_cast<double>(footprintLabel(footprint).size());
  return boxWidth > labelWidth ? boxWidth : labelWidth;
}

PinNameStyle pinNameSize(const Pin& pin, int slot, const Footprint& footprint, double px,
                         double py) {
  const Pad& pad = pin.pads[slot >= 0 && slot < PAD_SLOT_COUNT ? slot : SLOT_TOP_PAD];
  PinNameStyle style;
  bool wide = false;
  if (isOblong(pad.shape)) {
    if (pad.len1 + pad.len2 < pad.width) {
      style.size = 0.7 * (pad.len1 + pad.len2);
      wide = true;
    } else {
      style.size = 0.7 * pad.width;
    }
  } else if (pin.holeDiameter > 0) {
    style.size = 0.7 * pin.holeDiameter;
  } else {
    style.size = 0.5 * pad.width;
    if (footprint.pinCount() > 80) style.size *= 0.5;
  }
  if (style.size < PIN_NAME_MIN) style.size = PIN_NAME_MIN;
  if (style.size > PIN_NAME_MAX) style.size = PIN_NAME_MAX;

  const int q = quarterTurnsOf(pin.angle) % 2;
  if (isOblong(pad.shape) && (q + (wide ? 1 : 0)) % 2 == 1) {
    style.quarterTurns = 1;
    style.anchorX = px + style.size / 2;
    style.anchorY = py;
  } else {
    style.quarterTurns = 0;
    style.anchorX = px;
    style.anchorY = py - style.size / 2;
  }
  return style;
}

void resetLayoutForMeasuring(SheetLayout& layout) {
  layout.rowHeight.clear();
  layout.rowUsedWidth.clear();
  layout.rowBaseline.clear();
  layout.rowCount = 0;
  layout.currentRow = 0;
  layout.widestRow = 0;
}

void resetLayoutForPlacing(SheetLayout& layout) {
  layout.cursorX = 0;
  layout.cursorY = 0;
  layout.currentRow = 0;
}

void measureFootprint(PlotState& plot, const Footprint& footprint) {
  if (footprint.plotCount > 0 && !plot.allowDuplicatePlots) return;
  SheetLayout& layout = plot.layout;
  if (layout.rowCount == 0) {
    resetLayoutForMeasuring(layout);
    startRow(layout);
    layout.rowCount = 1;
  }
  const double w = cellWidth(footprint);
  const double h = footprint.selRect[3] - footprint.selRect[1];
  size_t row = static_cast<size_t>(layout.currentRow);
  if (layout.rowUsedWidth[row] > 0 && layout.rowUsedWidth[row] + w + CELL_GAP > plot.plotWidth) {
    startRow(layout);
    ++layout.currentRow;
    ++layout.rowCount;
    row = static_cast<size_t>(layout.currentRow);
  }
  layout.rowUsedWidth[row] += w + CELL_GAP;
  if (layout.rowUsedWidth[row] > layout.widestRow) layout.widestRow = layout.rowUsedWidth[row];
  if (h > layout.rowHeight[row]) {
    layout.rowHeight[row] = h;
    if (row > 0) layout.rowBaseline[row] = layout.rowBaseline[row - 1] - h - ROW_GAP;
  }
}

void plotFootprint(PlotState& plot, const Footprint& footprint) {
  SheetLayout& layout = plot.layout;
  const double w = cellWidth(footprint);
  if (layout.cursorX > 0 && layout.cursorX + w + CELL_GAP > plot.plotWidth) {
    ++layout.currentRow;
    // The measurement made this row; should a caller place more than it
    // measured, the extra row still goes below the others.
    while (layout.rowBaseline.size() <= static_cast<size_t>(layout.currentRow)) startRow(layout);
    layout.cursorY = layout.rowBaseline[static_cast<size_t>(layout.currentRow)];
    layout.cursorX = 0;
  }
  renderFootprint(plot, footprint, layout.cursorX, layout.cursorY);
  layout.cursorX += w + CELL_GAP;
}

void renderFootprint(PlotState& plot, const Footprint& footprint, double ox, double oy) {
  const StrokeFont& font = fontOf(plot);
  LayerFile& top = plot.layerFiles[LAYER_TOP];
  LayerFile& inner = plot.layerFiles[LAYER_INNER];
  LayerFile& bottom = plot.layerFiles[LAYER_BOTTOM];
  LayerFile& silk = plot.layerFiles[LAYER_SILK];
  LayerFile& bsilk = plot.layerFiles[LAYER_BSILK];
  LayerFile& holes = plot.layerFiles[LAYER_HOLES];
  const double dx = ox - footprint.selRect[0];
  const double dy = oy - footprint.selRect[1];
  const std::string label = footprintLabel(footprint);

  // The comment stays open: the next command follows on its line.
  if (top.file) {
    const std::string comment = "\nG04 " + gerberCommentText(label) + " *";
    writeLayerText(top, comment.c_str(), strlen(comment.c_str()));
  }
  if (selectPen(top, footprint.labelDcode)) {
    drawRectangle(top, ox, oy, ox + (footprint.selRect[2] - footprint.selRect[0]),
                  oy + (footprint.selRect[3] - footprint.selRect[1]));
    drawText(top, font, label.c_str(), LABEL_HEIGHT, 0, 0, ox, oy - LABEL_DROP);
  }

  if (selectPen(silk, footprint.refTextDcode)) {
    drawText(silk, font, "REF", footprint.refHeight, quarterTurnsOf(footprint.refAngle), 0,
             footprint.refX + dx, footprint.refY + dy);
  }
  if ((footprint.flags & FP_VALUE_TEXT) && selectPen(silk, footprint.valueTextDcode)) {
    drawText(silk, font, "VALUE", footprint.valueHeight, quarterTurnsOf(footprint.valueAngle), 0,
             footprint.valueX + dx, footprint.valueY + dy);
  }
  const double centroidX = footprint.centroidX + dx, centroidY = footprint.centroidY + dy;
  if ((footprint.flags & FP_CENTROID) && selectPen(silk, footprint.centroidDcode)) {
    flashAt(silk, centroidX, centroidY);
  }
  // The pointer's aperture carries the angle.
  if ((footprint.flags & FP_CENTROID_ANGLE) && selectPen(silk, footprint.angleDcode)) {
    flashAt(silk, centroidX, centroidY);
  }

  for (const FootprintText& text : footprint.texts) {
    if (!selectPen(silk, text.dcode)) continue;
    drawText(silk, font, text.text.c_str(), text.mirror != 0 ? -text.height : text.height,
             quarterTurnsOf(text.angle), 0, text.x + dx, text.y + dy);
  }

  for (const Pin& pin : footprint.pins) {
    const double px = pin.x + dx, py = pin.y + dy;
    const PinNameStyle topName = pinNameSize(pin, SLOT_TOP_PAD, footprint, px, py);
    const PinNameStyle bottomName = pinNameSize(pin, SLOT_BOTTOM_PAD, footprint, px, py);
    if (selectPen(top, pin.topPadDcode)) flashAt(top, px, py);
    if (selectPen(inner, pin.innerPadDcode)) flashAt(inner, px, py);
    if (selectPen(bottom, pin.bottomPadDcode)) flashAt(bottom, px, py);
    if (selectPen(holes, pin.holeDcode)) flashAt(holes, px, py);
    if ((pin.pads[SLOT_TOP_PAD].shape != 0 || pin.holeDiameter > 0) &&
        selectPen(silk, footprint.pinNameDcode)) {
      drawText(silk, font, pin.name.c_str(), topName.size, topName.quarterTurns, 1,
               topName.anchorX, topName.anchorY);
    }
    // Seen from the top, a name on the bottom silkscreen reads mirrored.
    if (pin.pads[SLOT_BOTTOM_PAD].shape != 0 && pin.holeDiameter == 0 &&
        selectPen(bsilk, footprint.bottomPinNameDcode)) {
      drawText(bsilk, font, pin.name.c_str(), -bottomName.size, bottomName.quarterTurns, 1,
               bottomName.anchorX, bottomName.anchorY);
    }
  }

  for (const Polyline& line : footprint.polylines) {
    if (!selectPen(silk, line.dcode)) continue;
    drawPolyline(silk, line, dx, dy);
  }

  if (footprint.flags & FP_GLUE) {
    for (const GlueSpot& spot : footprint.glueSpots) {
      if (selectPen(silk, spot.dcode)) flashAt(silk, spot.x + dx, spot.y + dy);
    }
  }
}

void drawSheetFrame(PlotState& plot) {
  const SheetLayout& layout = plot.layout;
  const bool measured = layout.rowCount > 0 && !layout.rowHeight.empty();
  const double firstRowHeight = measured ? layout.rowHeight.front() : 0;
  const double lastBaseline = measured ? layout.rowBaseline.back() : 0;
  const double top = firstRowHeight + 0.3;
  const double bottom = lastBaseline - 0.2;
  const StrokeFont& font = fontOf(plot);
  LayerFile& silk = plot.layerFiles[LAYER_SILK];

  if (selectPen(silk, plot.framePenDcode)) {
    drawRectangle(silk, -0.15, bottom, layout.widestRow + 0.15, top);
    drawText(silk, font, plot.plotMaskText.c_str(), 0.037, 0, 0, -0.1, top - 0.2);
  }
  if (selectPen(silk, plot.titlePenDcode)) {
    const std::string title = "Library: " + plot.libraryFileName;
    drawText(silk, font, title.c_str(), 0.075, 0, 0, -0.1, top - 0.125);
  }
}
