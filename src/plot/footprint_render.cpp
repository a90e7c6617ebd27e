#include "plot/footprint_render.h"

// Placeholder until footprint rendering lands.
std::string footprintLabel(const Footprint& footprint) { return footprint.name; }
double cellWidth(const Footprint&) { return 0; }
void measureFootprint(PlotState&, const Footprint&) {}
void plotFootprint(PlotState&, const Footprint&) {}
void renderFootprint(PlotState&, const Footprint&, double, double) {}
void drawSheetFrame(PlotState&) {}
