/*
 * Arranges footprints in rows on a sheet and draws them through a Canvas, in two passes over the
 * same footprints. The first pass adds up cell widths and heights to find the rows and their
 * baselines; the second walks a cursor through those rows and draws each footprint at the cursor.
 * SheetLayout in the PlotState carries the result from one pass to the other, so both must see the
 * same footprints, copy counts and plot width in the same order. Every drawn element first selects
 * its aperture by D-code on its own layer and is left out if that fails. The sheet frame needs
 * only the finished measurement, not the cursor.
 */
#include "plot/footprint_render.h"

#include <cmath>
#include <cstdio>

#include "library/side_geometry.h"
#include "plot/aperture_table.h"
#include "plot/stroke_text.h"

namespace {

constexpr double ROW_GAP = 0.1;
// Also taken as the width of one character when a cell is sized for its label.
constexpr double LABEL_HEIGHT = 0.025;
// The label's baseline lies this far below the box, inside the ROW_GAP left above the next row.
constexpr double LABEL_DROP = 0.04;
constexpr double PIN_NAME_MIN = 0.007;
constexpr double PIN_NAME_MAX = 0.04;
// A pin's name is this share of an oblong pad's short side, or of its hole;
// of a round or square pad's width the smaller share, halved again on a
// footprint of more than CROWDED_PIN_COUNT pins.
constexpr double PIN_NAME_SHARE = 0.7;
constexpr double PIN_NAME_SHARE_OF_ROUND_PAD = 0.5;
constexpr uint32_t CROWDED_PIN_COUNT = 80;
// The sheet frame round the rows, and the plot mask and the title inside
// its top edge, both starting a little left of the first column.
constexpr double FRAME_TOP_MARGIN = 0.3;     // above the first row's height
constexpr double FRAME_BOTTOM_MARGIN = 0.2;  // below the last row's baseline
constexpr double FRAME_SIDE_MARGIN = 0.15;
constexpr double FRAME_TEXT_INDENT = 0.1;
constexpr double MASK_TEXT_HEIGHT = 0.037;
constexpr double MASK_TEXT_DROP = 0.2;  // below the frame's top
constexpr double TITLE_HEIGHT = 0.075;
constexpr double TITLE_DROP = 0.125;

const StrokeFont& fontOf(const PlotState& plot) {
  return plot.font ? *plot.font : strokeFont();
}

// Selects the element's aperture on its layer; false when the layer's list
// has none of that D-code, so the element is left out instead of being drawn
// with whatever aperture the layer had selected before.
bool selectPen(const PlotState& plot, LayerCanvas& canvas, int layer, int dcode) {
  const Aperture* aperture = apertureWithDcode(plot.apertureLists[layer], dcode);
  if (!aperture) return false;
  canvas.select(*aperture);
  return true;
}

// The D-code of element `i`; 0 (none) for an element the apertures were not
// collected for.
int dcodeAt(const std::vector<int>& dcodes, size_t i) { return i < dcodes.size() ? dcodes[i] : 0; }

// These shapes have a length, len1 + len2, separate from their width; for the others the width
// alone sets the size.
bool isOblong(uint32_t shape) {
  return shape == SHAPE_RECT || shape == SHAPE_ROUNDED_RECT || shape == SHAPE_OVAL;
}

int quarterTurnsOf(uint32_t angle) { return static_cast<int>(reduceAngle(angle) / 90); }

// A side of non-zero style: a quarter of the axis-parallel ellipse through
// both ends, clockwise for style 1 and counter-clockwise otherwise.
void drawSide(LayerCanvas& layer, double x1, double y1, double x2, double y2, uint32_t style) {
  // Each piece starts where the one before ended, so the canvas can chain them into one stroke.
  // The tests expect 18 pieces of 5 degrees for an arc, and a single straight line when the two
  // ends share an x or a y.
  forEachSidePiece(x1, y1, x2, y2, style, [&layer](double ax, double ay, double bx, double by) {
    layer.line(ax, ay, bx, by);
  });
}

// A corner stores the style of the side that leads to it, not of the one that leaves it; the side
// back to the start has its own closeStyle.
void drawPolyline(LayerCanvas& silk, const Polyline& line, double dx, double dy) {
  const double startX = line.x + dx, startY = line.y + dy;
  double x = startX, y = startY;
  for (const Corner& corner : line.corners) {
    const double toX = corner.x + dx, toY = corner.y + dy;
    drawSide(silk, x, y, toX, toY, corner.sideStyle);
    x = toX;
    y = toY;
  }
  // Closed without corners, this is a line of no length, which leaves a dot at the start.
  if (line.closed != 0) drawSide(silk, x, y, startX, startY, line.closeStyle);
}

// Starts a row below the last one. Its baseline assumes a height of 0 until a
// footprint with a height is measured into it, so even a row of flat
// footprints lies below the one before.
void startRow(SheetLayout& layout) {
  // The three row vectors grow together here and share one index. rowCount and currentRow are left
  // to the caller.
  const double previousBaseline = layout.rowBaseline.empty() ? 0 : layout.rowBaseline.back();
  layout.rowHeight.push_back(0);
  layout.rowUsedWidth.push_back(0);
  layout.rowBaseline.push_back(layout.rowBaseline.empty() ? 0 : previousBaseline - ROW_GAP);
}

}  // namespace

std::string footprintLabel(const Footprint& footprint, int plotCount) {
  std::string label = footprint.name;
  if (plotCount > 0) {
    char copy[24];
    // Made unsigned before the 1 is added, so even the largest int cannot overflow; ten digits
    // with the brackets fit the buffer.
    snprintf(copy, sizeof copy, " (%u)", static_cast<unsigned>(plotCount) + 1u);
    label += copy;
  }
  return label;
}

// Ten characters count as 0.25 in, so they widen a 0.2 in box. The copy number is part of the
// label, so measuring and placing must pass the same plotCount.
double cellWidth(const Footprint& footprint, int plotCount) {
  const double boxWidth = footprint.selRect[2] - footprint.selRect[0];
  const double labelWidth =
      LABEL_HEIGHT * static_cast<double>(footprintLabel(footprint, plotCount).size());
  return boxWidth > labelWidth ? boxWidth : labelWidth;
}

PinNameStyle pinNameSize(const Pin& pin, int slot, const Footprint& footprint, double px,
                         double py) {
  // A slot out of range falls back to the top pad instead of reading past the array.
  const Pad& pad = pin.pads[slot >= 0 && slot < PAD_SLOT_COUNT ? slot : SLOT_TOP_PAD];
  PinNameStyle style;
  bool wide = false;
  if (isOblong(pad.shape)) {
    // The pad is wider than it is long, so the name follows the width: width 0.06 with lengths
    // 0.01 + 0.01 gives 0.7 * 0.02 = 0.014.
    if (pad.len1 + pad.len2 < pad.width) {
      style.size = PIN_NAME_SHARE * (pad.len1 + pad.len2);
      wide = true;
    } else {
      style.size = PIN_NAME_SHARE * pad.width;
    }
  } else if (pin.holeDiameter > 0) {
    style.size = PIN_NAME_SHARE * pin.holeDiameter;
  } else {
    style.size = PIN_NAME_SHARE_OF_ROUND_PAD * pad.width;
    if (footprint.pinCount() > CROWDED_PIN_COUNT) style.size *= 0.5;
  }
  // Clamped last, after the crowded halving, so a small pad or one without any width still gets a
  // name of the minimum size.
  if (style.size < PIN_NAME_MIN) style.size = PIN_NAME_MIN;
  if (style.size > PIN_NAME_MAX) style.size = PIN_NAME_MAX;

  const int q = quarterTurnsOf(pin.angle) % 2;
  // A quarter-turned pin and a wide pad each turn the name once, and both together cancel out. The
  // wide pad above has its name turned at angle 0 and upright at 270.
  if (isOblong(pad.shape) && (q + (wide ? 1 : 0)) % 2 == 1) {
    style.quarterTurns = 1;
    // Turned text rises toward -x, so half its height is added to x to centre it; upright text is
    // lowered by half its height instead.
    style.anchorX = px + style.size / 2;
    style.anchorY = py;
  } else {
    style.quarterTurns = 0;
    style.anchorX = px;
    style.anchorY = py - style.size / 2;
  }
  return style;
}

// A rowCount of 0 makes the next measureFootprint start the first row.
void resetLayoutForMeasuring(SheetLayout& layout) {
  layout.rowHeight.clear();
  layout.rowUsedWidth.clear();
  layout.rowBaseline.clear();
  layout.rowCount = 0;
  layout.currentRow = 0;
  layout.widestRow = 0;
}

// Keeps the measured rows and only returns the cursor to row 0, whose baseline is always 0.
void resetLayoutForPlacing(SheetLayout& layout) {
  layout.cursorX = 0;
  layout.cursorY = 0;
  layout.currentRow = 0;
}

void measureFootprint(PlotState& plot, const Footprint& footprint, int plotCount) {
  if (plotCount > 0 && !plot.allowDuplicatePlots) return;
  SheetLayout& layout = plot.layout;
  if (layout.rowCount == 0) {
    resetLayoutForMeasuring(layout);
    startRow(layout);
    layout.rowCount = 1;
  }
  const double w = cellWidth(footprint, plotCount);
  const double h = footprint.selRect[3] - footprint.selRect[1];
  size_t row = layout.currentRow;
  // A row that is still empty takes any cell, so one wider than the sheet gets a row of its own
  // and no empty row is left before it. With 1.0 in cells and a width of 7.695, seven use 7.35 and
  // the eighth would need 8.4, so it starts a new row.
  if (layout.rowUsedWidth[row] > 0 && layout.rowUsedWidth[row] + w + CELL_GAP > plot.plotWidth) {
    startRow(layout);
    ++layout.currentRow;
    ++layout.rowCount;
    row = layout.currentRow;
  }
  layout.rowUsedWidth[row] += w + CELL_GAP;
  if (layout.rowUsedWidth[row] > layout.widestRow) layout.widestRow = layout.rowUsedWidth[row];
  // Only the last row can still grow, so moving its baseline disturbs no row below. Heights 0.4
  // and then 0.6 under a baseline of 0 move it to -0.5 and then -0.7. Row 0 stays at 0 and grows
  // upward.
  if (h > layout.rowHeight[row]) {
    layout.rowHeight[row] = h;
    if (row > 0) layout.rowBaseline[row] = layout.rowBaseline[row - 1] - h - ROW_GAP;
  }
}

void placeFootprint(PlotState& plot, const Footprint& footprint, int plotCount, double& ox,
                    double& oy) {
  SheetLayout& layout = plot.layout;
  const double w = cellWidth(footprint, plotCount);
  // Must stay the same test as in measureFootprint, or the footprints would leave the rows
  // measured for them. Unlike there, allowDuplicatePlots is not looked at, so the caller has to
  // skip unwanted copies.
  if (layout.cursorX > 0 && layout.cursorX + w + CELL_GAP > plot.plotWidth) {
    ++layout.currentRow;
    // The measurement made this row; should a caller place more than it
    // measured, the extra row still goes below the others.
    while (layout.rowBaseline.size() <= layout.currentRow) startRow(layout);
    layout.cursorY = layout.rowBaseline[layout.currentRow];
    layout.cursorX = 0;
  }
  ox = layout.cursorX;
  oy = layout.cursorY;
  layout.cursorX += w + CELL_GAP;
}

void plotFootprint(PlotState& plot, Canvas& canvas, const Footprint& footprint,
                   const FootprintApertures& apertures, int plotCount) {
  double ox = 0, oy = 0;
  placeFootprint(plot, footprint, plotCount, ox, oy);
  renderFootprint(plot, canvas, footprint, apertures, plotCount, ox, oy);
}

void renderFootprint(const PlotState& plot, Canvas& canvas, const Footprint& footprint,
                     const FootprintApertures& apertures, int plotCount, double ox, double oy) {
  const StrokeFont& font = fontOf(plot);
  LayerCanvas& top = canvas.layer(LAYER_TOP);
  LayerCanvas& inner = canvas.layer(LAYER_INNER);
  LayerCanvas& bottom = canvas.layer(LAYER_BOTTOM);
  LayerCanvas& silk = canvas.layer(LAYER_SILK);
  LayerCanvas& bsilk = canvas.layer(LAYER_BSILK);
  LayerCanvas& holes = canvas.layer(LAYER_HOLES);
  // The canvas and the layer number must name the same layer, since the D-code is looked up in
  // that layer's own list.
  auto pen = [&plot](LayerCanvas& layer, int plotLayer, int dcode) {
    return selectPen(plot, layer, plotLayer, dcode);
  };
  // Moves footprint coordinates to the sheet: with a left edge of -0.1 and ox at 0, a pin at x =
  // 0.1 lands at 0.2.
  const double dx = ox - footprint.selRect[0];
  const double dy = oy - footprint.selRect[1];
  const std::string label = footprintLabel(footprint, plotCount);

  top.remark(label);
  if (pen(top, LAYER_TOP, apertures.labelDcode)) {
    top.rectangle(ox, oy, ox + (footprint.selRect[2] - footprint.selRect[0]),
                  oy + (footprint.selRect[3] - footprint.selRect[1]));
    drawText(top, font, label.c_str(), LABEL_HEIGHT, 0, 0, ox, oy - LABEL_DROP);
  }

  // The literal word REF marks where a part's reference goes, as VALUE does below for its value.
  if (pen(silk, LAYER_SILK, apertures.refTextDcode)) {
    drawText(silk, font, "REF", footprint.refHeight, quarterTurnsOf(footprint.refAngle), 0,
             footprint.refX + dx, footprint.refY + dy);
  }
  // The flag is tested before the pen, so an element that is switched off does not change the
  // layer's selected aperture.
  if ((footprint.flags & FP_VALUE_TEXT) && pen(silk, LAYER_SILK, apertures.valueTextDcode)) {
    drawText(silk, font, "VALUE", footprint.valueHeight, quarterTurnsOf(footprint.valueAngle), 0,
             footprint.valueX + dx, footprint.valueY + dy);
  }
  const double centroidX = footprint.centroidX + dx, centroidY = footprint.centroidY + dy;
  if ((footprint.flags & FP_CENTROID) && pen(silk, LAYER_SILK, apertures.centroidDcode)) {
    silk.flash(centroidX, centroidY);
  }
  // The pointer's aperture carries the angle.
  if ((footprint.flags & FP_CENTROID_ANGLE) && pen(silk, LAYER_SILK, apertures.angleDcode)) {
    silk.flash(centroidX, centroidY);
  }

  for (size_t i = 0; i < footprint.texts.size(); ++i) {
    const FootprintText& text = footprint.texts[i];
    if (!pen(silk, LAYER_SILK, dcodeAt(apertures.textDcodes, i))) continue;
    // A negative height makes drawText mirror the text.
    drawText(silk, font, text.text.c_str(), text.mirror != 0 ? -text.height : text.height,
             quarterTurnsOf(text.angle), 0, text.x + dx, text.y + dy);
  }

  for (size_t i = 0; i < footprint.pins.size(); ++i) {
    const Pin& pin = footprint.pins[i];
    // A pin beyond the collected list gets default codes instead of a read past its end.
    const PinDcodes codes = i < apertures.pins.size() ? apertures.pins[i] : PinDcodes();
    const double px = pin.x + dx, py = pin.y + dy;
    // Sized separately for each side, as the top and bottom pads may differ.
    const PinNameStyle topName = pinNameSize(pin, SLOT_TOP_PAD, footprint, px, py);
    const PinNameStyle bottomName = pinNameSize(pin, SLOT_BOTTOM_PAD, footprint, px, py);
    if (pen(top, LAYER_TOP, codes.topPadDcode)) top.flash(px, py);
    if (pen(inner, LAYER_INNER, codes.innerPadDcode)) inner.flash(px, py);
    if (pen(bottom, LAYER_BOTTOM, codes.bottomPadDcode)) bottom.flash(px, py);
    if (pen(holes, LAYER_HOLES, codes.holeDcode)) holes.flash(px, py);
    // A pin with only a hole is named here too. The bottom silkscreen names surface mount pads
    // alone, so a through-hole pin is named once.
    if ((pin.pads[SLOT_TOP_PAD].shape != 0 || pin.holeDiameter > 0) &&
        pen(silk, LAYER_SILK, apertures.pinNameDcode)) {
      // The 1 before the anchor centres the text on it; the other texts pass 0 and start there.
      drawText(silk, font, pin.name.c_str(), topName.size, topName.quarterTurns, 1,
               topName.anchorX, topName.anchorY);
    }
    // Seen from the top, a name on the bottom silkscreen reads mirrored.
    if (pin.pads[SLOT_BOTTOM_PAD].shape != 0 && pin.holeDiameter == 0 &&
        pen(bsilk, LAYER_BSILK, apertures.bottomPinNameDcode)) {
      drawText(bsilk, font, pin.name.c_str(), -bottomName.size, bottomName.quarterTurns, 1,
               bottomName.anchorX, bottomName.anchorY);
    }
  }

  for (size_t i = 0; i < footprint.polylines.size(); ++i) {
    if (!pen(silk, LAYER_SILK, dcodeAt(apertures.polylineDcodes, i))) continue;
    drawPolyline(silk, footprint.polylines[i], dx, dy);
  }

  if (footprint.flags & FP_GLUE) {
    for (size_t i = 0; i < footprint.glueSpots.size(); ++i) {
      const GlueSpot& spot = footprint.glueSpots[i];
      if (pen(silk, LAYER_SILK, dcodeAt(apertures.glueDcodes, i))) {
        silk.flash(spot.x + dx, spot.y + dy);
      }
    }
  }
}

void drawSheetFrame(const PlotState& plot, Canvas& canvas) {
  const SheetLayout& layout = plot.layout;
  // Without a measured row the frame closes round a single row of no height at baseline 0.
  const bool measured = layout.rowCount > 0 && !layout.rowHeight.empty();
  const double firstRowHeight = measured ? layout.rowHeight.front() : 0;
  const double lastBaseline = measured ? layout.rowBaseline.back() : 0;
  // With a first row 0.2 high, a last baseline of -0.4 and a widest row of 0.85, the frame runs
  // from -0.6 to 0.5 in y and from -0.15 to 1.0 in x.
  const double top = firstRowHeight + FRAME_TOP_MARGIN;
  const double bottom = lastBaseline - FRAME_BOTTOM_MARGIN;
  const StrokeFont& font = fontOf(plot);
  LayerCanvas& silk = canvas.layer(LAYER_SILK);

  if (selectPen(plot, silk, LAYER_SILK, plot.framePenDcode)) {
    silk.rectangle(-FRAME_SIDE_MARGIN, bottom, layout.widestRow + FRAME_SIDE_MARGIN, top);
    drawText(silk, font, plot.plotMaskText.c_str(), MASK_TEXT_HEIGHT, 0, 0, -FRAME_TEXT_INDENT,
             top - MASK_TEXT_DROP);
  }
  // The title's baseline is 0.125 below the top edge and the mask text, 0.037 high, reaches up to
  // 0.163 below it, so the title sits above the mask. It has its own pen and is drawn even when
  // the frame's cannot be selected.
  if (selectPen(plot, silk, LAYER_SILK, plot.titlePenDcode)) {
    const std::string title = "Library: " + plot.libraryFileName;
    drawText(silk, font, title.c_str(), TITLE_HEIGHT, 0, 0, -FRAME_TEXT_INDENT, top - TITLE_DROP);
  }
}
