#include "plot/aperture_table.h"

// Placeholder until the aperture table lands.
const char* plotLayerName(int layer) {
  static const char* const names[] = {"Top", "Inner", "Bottom", "Silk", "BSilk", "Holes"};
  return layer >= 0 && layer < PLOT_LAYER_COUNT ? names[layer] : "";
}
void collectFootprintApertures(PlotState&, Footprint&) {}
void sortApertureList(ApertureList&) {}
