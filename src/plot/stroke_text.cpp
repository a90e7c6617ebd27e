#include "plot/stroke_text.h"

#include <cstring>


namespace {

struct Offset {
  double a, b;
};

// Turns an offset along the text's baseline (a) and up (b) by the text's
// rotation.
Offset rotate(double a, double b, int quarterTurns) {
  switch (quarterTurns) {
    case 1: return {-b, a};
    case 2: return {-a, -b};
    case 3: return {b, -a};
    default: return {a, b};
  }
}

size_t lineLength(const char* line) {
  const char* end = strchr(line, '\n');
  return end ? static_cast<size_t>(end - line) : strlen(line);
}

}  // namespace

int drawText(LayerCanvas& canvas, const StrokeFont& font, const char* text, double height,
             int quarterTurns, int justification, double x, double y) {
  if (!text) return 0;
  int j = justification >= 0 && justification <= 2 ? justification : 0;
  double s = 1.0;
  double h = height;
  if (h < 0) {
    // Mirrored: glyphs and pitch run backwards from the far end of the box.
    s = -1.0;
    h = -h;
    j = 2 - j;
  }
  const int turns = quarterTurns >= 1 && quarterTurns <= 3 ? quarterTurns : 0;

  double px = x, py = y;
  const double x0 = x, y0 = y;
  // The first line's width ends at its last glyph, not after its last pitch.
  double off = (static_cast<double>(lineLength(text)) - (1 - GLYPH_WIDTH)) * 0.5 * s * j * h;
  // A character with nothing to draw repeats the previous character's step;
  // at the very start there is none, so it does not move the pen.
  Offset step = {0, 0};
  int count = 0;

  for (const char* p = text; *p; ++p, ++count) {
    const signed char ch = static_cast<signed char>(*p);
    if (ch > ' ' && font.glyphs[static_cast<unsigned char>(ch)].strokeCount != 0) {
      const Glyph& glyph = font.glyphs[static_cast<unsigned char>(ch)];
      int strokes = glyph.strokeCount < MAX_GLYPH_STROKES ? glyph.strokeCount : MAX_GLYPH_STROKES;
      for (int i = 0; i < strokes; ++i) {
        const Stroke& st = glyph.strokes[i];
        Offset e1 = rotate(s * GLYPH_WIDTH * h * st.x1 - off, h * st.y1, turns);
        Offset e2 = rotate(s * GLYPH_WIDTH * h * st.x2 - off, h * st.y2, turns);
        canvas.line(px + e1.a, py + e1.b, px + e2.a, py + e2.b);
      }
      step = rotate(s * h, 0, turns);
    } else if (ch == '\n') {
      // Later lines are measured by their full pitch count.
      off = static_cast<double>(lineLength(p + 1)) * h * j * 0.5 * s;
      step = {0, 0};
      switch (turns) {
        case 1: py = y0; px = px + LINE_SPACING * h; break;
        case 2: px = x0; py = py + LINE_SPACING * h; break;
        case 3: py = y0; px = px - LINE_SPACING * h; break;
        default: px = x0; py = py - LINE_SPACING * h; break;
      }
    } else if (ch == ' ') {
      step = rotate(s * h, 0, turns);
    }
    px += step.a;
    py += step.b;
  }
  return count;
}
