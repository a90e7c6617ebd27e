#include "plot/stroke_text.h"

#include <gtest/gtest.h>

#include <memory>

#include "plot/gerber_primitives_test_support.h"

namespace {

// 'A' rises from the lower left to the upper right, 'B' falls from the upper
// left to the lower right: mirroring swaps the two shapes. 'C' has no glyph.
std::unique_ptr<StrokeFont> testFont() {
  auto font = std::make_unique<StrokeFont>();
  font->glyphs['A'].strokeCount = 1;
  font->glyphs['A'].strokes[0] = {0, 0, 1, 1};
  font->glyphs['B'].strokeCount = 1;
  font->glyphs['B'].strokes[0] = {0, 1, 1, 0};
  // A byte of 0x80 or above is never drawn, even when the table has a glyph.
  font->glyphs[0xC1].strokeCount = 1;
  font->glyphs[0xC1].strokes[0] = {0, 0, 1, 0};
  return font;
}

std::string draw(const char* text, double height, int turns, int justification, double x,
                 double y, int* count = nullptr) {
  auto font = testFont();
  MemoryLayer m;
  int n = drawText(m.canvas, *font, text, height, turns, justification, x, y);
  if (count) *count = n;
  return m.text();
}

}  // namespace

TEST(DrawText, JustificationShiftsTheLineByItsWidth) {
  struct Case {
    int justification;
    const char* expected;
  } cases[] = {
      {0, "X1000000Y1000000D02*\nX1070000Y1100000D01*\nX1100000Y1100000D02*\nX1170000Y1000000D01*\n"},
      {1, "X915000Y1000000D02*\nX985000Y1100000D01*\nX1015000Y1100000D02*\nX1085000Y1000000D01*\n"},
      {2, "X830000Y1000000D02*\nX900000Y1100000D01*\nX930000Y1100000D02*\nX1000000Y1000000D01*\n"},
      {5, "X1000000Y1000000D02*\nX1070000Y1100000D01*\nX1100000Y1100000D02*\nX1170000Y1000000D01*\n"},
  };
  for (const Case& c : cases) {
    int count = 0;
    EXPECT_EQ(draw("AB", 0.1, 0, c.justification, 1, 1, &count), c.expected) << c.justification;
    EXPECT_EQ(count, 2);
  }
}

TEST(DrawText, QuarterTurnRunsUpward) {
  // Along the baseline becomes +y, up the glyph becomes -x.
  EXPECT_EQ(draw("AB", 0.1, 1, 0, 1, 1),
            "X1000000Y1000000D02*\nX900000Y1070000D01*\n"
            "X900000Y1100000D02*\nX1000000Y1170000D01*\n");
  // Quarter turns outside 1 to 3 draw upright.
  EXPECT_EQ(draw("AB", 0.1, 4, 0, 1, 1), draw("AB", 0.1, 0, 0, 1, 1));
}

TEST(DrawText, HalfAndThreeQuarterTurns) {
  EXPECT_EQ(draw("A", 0.1, 2, 0, 1, 1), "X1000000Y1000000D02*\nX930000Y900000D01*\n");
  EXPECT_EQ(draw("A", 0.1, 3, 0, 1, 1), "X1000000Y1000000D02*\nX1100000Y930000D01*\n");
}

TEST(DrawText, NegativeHeightMirrorsWithinTheSameBox) {
  // 'A' first at 0.10 to 0.17 from the anchor, as a falling stroke; 'B' at 0
  // to 0.07 as a rising one.
  EXPECT_EQ(draw("AB", -0.1, 0, 0, 1, 1),
            "X1170000Y1000000D02*\nX1100000Y1100000D01*\n"
            "X1070000Y1100000D02*\nX1000000Y1000000D01*\n");
  // Mirrored and centred: the same centre as unmirrored centred text.
  EXPECT_EQ(draw("AB", -0.1, 0, 1, 1, 1),
            "X1085000Y1000000D02*\nX1015000Y1100000D01*\n"
            "X985000Y1100000D02*\nX915000Y1000000D01*\n");
}

TEST(DrawText, LineBreaksStartEachLineBelowTheAnchor) {
  // Centred: the first line by (n - 0.3) pitches / 2, later lines by n / 2.
  int count = 0;
  EXPECT_EQ(draw("AB\nA", 0.1, 0, 1, 0, 0, &count),
            "X-85000Y0D02*\nX-15000Y100000D01*\n"
            "X15000Y100000D02*\nX85000Y0D01*\n"
            "X-50000Y-150000D02*\nX20000Y-50000D01*\n");
  EXPECT_EQ(count, 4);
  // Turned, the next line lies 1.5 heights to the right of the first.
  EXPECT_EQ(draw("A\nA", 0.1, 1, 0, 0, 0),
            "X0Y0D02*\nX-100000Y70000D01*\n"
            "X150000Y0D02*\nX50000Y70000D01*\n");
}

TEST(DrawText, CharactersWithoutGlyphsKeepThePitch) {
  struct Case {
    const char* text;
    const char* expected;
    int count;
  } cases[] = {
      {"", "", 0},
      {"   ", "", 3},
      // A space and a character without a glyph both take one pitch.
      {"A A", "X0Y0D02*\nX70000Y100000D01*\nX200000Y0D02*\nX270000Y100000D01*\n", 3},
      {"ACA", "X0Y0D02*\nX70000Y100000D01*\nX200000Y0D02*\nX270000Y100000D01*\n", 3},
      {"A\xC1" "A", "X0Y0D02*\nX70000Y100000D01*\nX200000Y0D02*\nX270000Y100000D01*\n", 3},
      {"A\tA", "X0Y0D02*\nX70000Y100000D01*\nX200000Y0D02*\nX270000Y100000D01*\n", 3},
      // Leading, with no step set yet: no movement.
      {"CA", "X0Y0D02*\nX70000Y100000D01*\n", 2},
      {"\xC1" "A", "X0Y0D02*\nX70000Y100000D01*\n", 2},
      // After a line break the step is none.
      {"A\nCA", "X0Y0D02*\nX70000Y100000D01*\nX0Y-150000D02*\nX70000Y-50000D01*\n", 4},
  };
  for (const Case& c : cases) {
    int count = -1;
    EXPECT_EQ(draw(c.text, 0.1, 0, 0, 0, 0, &count), c.expected) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
  }
}

TEST(DrawText, ConsecutiveStrokesShareTheirJoins) {
  // A 'V' whose second stroke starts where the first ended, and a bar drawn
  // right to left that ends where the 'V' ended.
  auto font = std::make_unique<StrokeFont>();
  font->glyphs['V'].strokeCount = 3;
  font->glyphs['V'].strokes[0] = {0, 1, 0.5, 0};
  font->glyphs['V'].strokes[1] = {0.5, 0, 1, 1};
  font->glyphs['V'].strokes[2] = {0, 1, 1, 1};
  MemoryLayer m;
  drawText(m.canvas, *font, "V", 1.0, 0, 0, 0, 0);
  EXPECT_EQ(m.text(), "X0Y1000000D02*\nX350000Y0D01*\nX700000Y1000000D01*\nX0D01*\n");
}

TEST(DrawText, LayerWithoutFileDrawsNothingAndCountsCharacters) {
  auto font = testFont();
  LayerFile layer;
  GerberLayer canvas(layer);
  EXPECT_EQ(drawText(canvas, *font, "AB\n", 0.1, 0, 0, 0, 0), 3);
  EXPECT_EQ(layer.currentX, POINT_UNSET);
}
