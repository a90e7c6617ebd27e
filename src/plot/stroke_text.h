// Text drawn as strokes of the stroke font.
#pragma once

#include "font/stroke_font.h"
#include "plot/plot_state.h"

constexpr double GLYPH_WIDTH = 0.7;
constexpr double LINE_SPACING = 1.5;

// Draws `text` with the file's current aperture. A negative height draws it
// mirrored. Returns the number of characters consumed.
int drawText(LayerFile& file, const StrokeFont& font, const char* text, double height,
             int quarterTurns, int justification, double x, double y);
