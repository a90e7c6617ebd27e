// The per-layer aperture lists of a plot.
#pragma once

#include <string>

#include "plot/plot_state.h"

// Registers every aperture the footprint needs; returns their D-codes.
FootprintApertures collectFootprintApertures(PlotState& plot, const Footprint& footprint);

// The apertures of one footprint collected apart from any plot, so that the
// footprints of a plot can be collected side by side: lists of the
// footprint's own, and its D-codes in them.
struct CollectedApertures {
  ApertureList lists[PLOT_LAYER_COUNT];
  FootprintApertures codes;
  int framePenDcode = 0, titlePenDcode = 0;
};
CollectedApertures collectAperturesApart(const Footprint& footprint);
// Registers what collectAperturesApart found in the plot's lists, as
// collectFootprintApertures would have at this point: the same entries
// added, the same D-codes returned.
FootprintApertures mergeCollectedApertures(PlotState& plot, const CollectedApertures& collected);

// Why the footprint cannot be plotted: a size that would make an aperture
// definition or a drawing no Gerber reader takes (negative, NaN or
// infinite), as "<what> size" with its pin where it has one; empty when
// every size can be written.
std::string invalidPlotSize(const Footprint& footprint);
void sortApertureList(ApertureList& list);

// Returns the D-code of the first entry that is the same as `wanted` (by the
// rule of its kind), appending `wanted` with the next D-code when there is none.
int findOrAddAperture(ApertureList& list, const Aperture& wanted);
// The aperture kind a pad shape is flashed with; 0 for no shape or one
// without an aperture.
int apertureKindOfPad(uint32_t shape);
// The aperture of one pad on the pin's rotation; 0 (nothing added) for no
// shape or a shape without an aperture.
int addPadAperture(ApertureList& list, const Pad& pad, uint32_t pinAngle);
// The entry with that D-code, or null when the list has none.
const Aperture* apertureWithDcode(const ApertureList& list, int dcode);
// Empties the list and clears its macro flags.
void clearApertureList(ApertureList& list);
