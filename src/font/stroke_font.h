// The stroke font: every character is a set of straight lines in one common
// character cell (x 0 to 1, y -2/7 to 1, baseline at 0).
#pragma once

#include <cstdio>
#include <string>

constexpr int MAX_GLYPH_STROKES = 64;
constexpr const char* FONT_FILE_NAME = "font.xml";
constexpr const char* FONT_ENV_VARIABLE = "GorvexFont";

struct Stroke {
  double x1, y1, x2, y2;
};

struct Glyph {
  int strokeCount = 0;
  Stroke strokes[MAX_GLYPH_STROKES];
};

struct StrokeFont {
  Glyph glyphs[256];
};

// The program's font, loaded once at start-up and read-only afterwards.
const StrokeFont& strokeFont();

// Finds and loads the program's font; prints the not-found message and ends
// the program with status 1 when no font file can be opened.
void loadStrokeFont();

// Reads a font file's text into `font` (used by loadStrokeFont and tests).
void readStrokeFont(const std::string& text, StrokeFont& font);
