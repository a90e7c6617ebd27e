#include "font/stroke_font.h"

namespace {
StrokeFont g_font;
}

const StrokeFont& strokeFont() { return g_font; }
// Placeholder until the font loader lands.
void loadStrokeFont() {}
void readStrokeFont(const std::string&, StrokeFont&) {}
