// Text drawn as strokes of the stroke font.
#pragma once

#include "font/stroke_font.h"
#include "plot/canvas.h"

// A glyph's x (0 to 1) spans GLYPH_WIDTH of the character height; the pitch
// is the height itself.
constexpr double GLYPH_WIDTH = 0.7;
constexpr double LINE_SPACING = 1.5;

// Draws `text` with the layer's selected aperture, anchored at (x, y) on the
// first line's baseline. `quarterTurns` 1 to 3 turns it counter-clockwise
// (anything else is upright); `justification` 0 left, 1 centre, 2 right
// (anything else is left). A negative height draws it mirrored in the same
// box. Returns the number of characters consumed.
int drawText(LayerCanvas& canvas, const StrokeFont& font, const char* text, double height,
             int quarterTurns, int justification, double x, double y);
