// Plot: selected footprints to Gerber layer files.
#pragma once

#include "plot/plot_state.h"
#include "session/session.h"

// `words` are the words after "Plot" (the interpreter has appended "*" when
// needed).
void plotCommand(Session& session, const Words& words);
// The Plot command line (word 0 is the command word): "*" is appended when
// no pattern follows the switches.
void plotCommandLine(Session& session, Words& words);
void closeLayerFiles(PlotState& plot);

// View: the footprints Plot would plot, with its switches and patterns, drawn
// as one picture "<library base name>.svg" beside the layer files, which it
// leaves alone.
void viewCommand(Session& session, const Words& words);
void viewCommandLine(Session& session, Words& words);

constexpr size_t MAX_MASK_TEXT_LENGTH = 255;
// "Plot Mask = " and the words joined by ", ", cut at MAX_MASK_TEXT_LENGTH.
std::string buildPlotMaskText(const Words& words);
