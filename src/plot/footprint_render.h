// Laying footprints out on the sheet and drawing them.
#pragma once

#include "plot/plot_state.h"

constexpr int MAX_PLOT_ROWS = 1024;

std::string footprintLabel(const Footprint& footprint);
double cellWidth(const Footprint& footprint);

void measureFootprint(PlotState& plot, const Footprint& footprint);
void plotFootprint(PlotState& plot, const Footprint& footprint);
void renderFootprint(PlotState& plot, const Footprint& footprint, double ox, double oy);
void drawSheetFrame(PlotState& plot);
