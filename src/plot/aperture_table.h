// The per-layer aperture lists of a plot.
#pragma once

#include "plot/plot_state.h"

// Registers every aperture the footprint needs and stores the D-codes in its
// records.
void collectFootprintApertures(PlotState& plot, Footprint& footprint);
void sortApertureList(ApertureList& list);
