// Plot: selected footprints to Gerber layer files.
#pragma once

#include "commands/session.h"
#include "plot/plot_state.h"

// `words` are the words after "Plot" (the interpreter has appended "*" when
// needed).
void plotCommand(Session& session, const Words& words);
void closeLayerFiles(PlotState& plot);
