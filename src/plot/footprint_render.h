// Laying footprints out on the sheet and drawing them.
#pragma once

#include <string>

#include "plot/canvas.h"
#include "plot/plot_state.h"

// The footprint's name, with " (n)" for its n-th copy in a plot with
// duplicates.
std::string footprintLabel(const Footprint& footprint);
// The wider of the selection rectangle and the 0.025 in high label.
double cellWidth(const Footprint& footprint);

// Size, turn and anchor of a pin's name for one pad slot; the name is centred
// on the pad and runs along its longer side.
struct PinNameStyle {
  double size = 0;
  int quarterTurns = 0;
  double anchorX = 0, anchorY = 0;
};
PinNameStyle pinNameSize(const Pin& pin, int slot, const Footprint& footprint, double px,
                         double py);

// Sheet layout resets made by the Plot command before each pass.
void resetLayoutForMeasuring(SheetLayout& layout);
void resetLayoutForPlacing(SheetLayout& layout);

void measureFootprint(PlotState& plot, const Footprint& footprint);
// Places the footprint in the next cell of the sheet and renders it there.
void plotFootprint(PlotState& plot, Canvas& canvas, const Footprint& footprint);
// Draws the footprint with its selection rectangle's lower left corner at
// (ox, oy), with the apertures the plot's lists hold for its elements.
void renderFootprint(const PlotState& plot, Canvas& canvas, const Footprint& footprint,
                     double ox, double oy);
// The frame round every row, the plot mask and the library's name.
void drawSheetFrame(const PlotState& plot, Canvas& canvas);
