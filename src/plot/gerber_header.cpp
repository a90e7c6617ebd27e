#include "plot/gerber_header.h"

// Placeholder until the layer file header lands.
int createLayerFiles(PlotState&) { return 0; }
void writeGerberHeader(PlotState&, FILE*, const std::string&) {}
std::string formatPlotTime(const struct tm&) { return ""; }
