#include "plot/plot_command.h"

// Placeholder until Plot lands.
void plotCommand(Session&, const Words&) {}
void closeLayerFiles(PlotState&) {}
