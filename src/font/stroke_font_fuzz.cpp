// Fuzzes the font reader: whatever the file holds, every glyph keeps at most
// 64 strokes and every stroke end lands finite inside the cell.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "font/stroke_font.h"

namespace {

void require(bool condition) {
  if (!condition) abort();
}

bool inRange(double v, double low, double high) {
  return std::isfinite(v) && v >= low - 1e-9 && v <= high + 1e-9;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto font = std::make_unique<StrokeFont>();
  readStrokeFont(std::string(reinterpret_cast<const char*>(data), size), *font);
  for (const Glyph& glyph : font->glyphs) {
    require(glyph.strokeCount >= 0 && glyph.strokeCount <= MAX_GLYPH_STROKES);
    for (int i = 0; i < glyph.strokeCount; ++i) {
      const Stroke& s = glyph.strokes[i];
      require(inRange(s.x1, 0.0, 1.0) && inRange(s.x2, 0.0, 1.0));
      require(inRange(s.y1, -2.0 / 7.0, 1.0) && inRange(s.y2, -2.0 / 7.0, 1.0));
    }
  }
  return 0;
}
