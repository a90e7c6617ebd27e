// Laying footprints out on the sheet and drawing them.
#pragma once

#include <string>

#include "plot/canvas.h"
#include "plot/plot_state.h"

// The space between two cells of a row.
constexpr double CELL_GAP = 0.05;

// The footprint's name, with " (n)" for its n-th copy in a plot with
// duplicates (`plotCount` copies placed before it).
std::string footprintLabel(const Footprint& footprint, int plotCount);
// The wider of the selection rectangle and the 0.025 in high label.
double cellWidth(const Footprint& footprint, int plotCount);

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

// Takes the footprint's cell into the sheet's rows; a duplicate takes none
// unless duplicates are allowed.
void measureFootprint(PlotState& plot, const Footprint& footprint, int plotCount);
// Places the footprint in the next cell of the sheet: (ox, oy) is where
// renderFootprint draws it.
void placeFootprint(PlotState& plot, const Footprint& footprint, int plotCount, double& ox,
                    double& oy);
// Places the footprint in the next cell of the sheet and renders it there.
void plotFootprint(PlotState& plot, Canvas& canvas, const Footprint& footprint,
                   const FootprintApertures& apertures, int plotCount);
// Draws the footprint with its selection rectangle's lower left corner at
// (ox, oy), each element with its aperture from the plot's lists.
void renderFootprint(const PlotState& plot, Canvas& canvas, const Footprint& footprint,
                     const FootprintApertures& apertures, int plotCount, double ox, double oy);
// The frame round every row, the plot mask and the library's name.
void drawSheetFrame(const PlotState& plot, Canvas& canvas);
