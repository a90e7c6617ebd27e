#include "font/stroke_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr double DESCENT = 2.0 / 7.0;
constexpr double EPS = 1e-12;

std::string number(double v) {
  char text[64];
  snprintf(text, sizeof text, "%.17g", v);
  return text;
}

std::string line(double x1, double y1, double x2, double y2, const std::string& layer = "layout") {
  return "<draw:line draw:layer=\"" + layer + "\" svg:x1=\"" + number(x1) + "cm\" svg:y1=\"" +
         number(y1) + "cm\" svg:x2=\"" + number(x2) + "cm\" svg:y2=\"" + number(y2) + "cm\"/>";
}

std::string page(const std::string& name, const std::string& lines) {
  return "<draw:page draw:name=\"" + name + "\">" + lines + "</draw:page>";
}

std::string document(const std::string& pages) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document><office:body>"
         "<office:drawing>" +
         pages + "</office:drawing></office:body></office:document>\n";
}

std::unique_ptr<StrokeFont> read(const std::string& text) {
  auto font = std::make_unique<StrokeFont>();
  readStrokeFont(text, *font);
  return font;
}

int glyphsWithStrokes(const StrokeFont& font) {
  int count = 0;
  for (const Glyph& g : font.glyphs) count += g.strokeCount > 0;
  return count;
}

// A page that fixes the box to x 0..10, y 0..10, so that a raw x reads back
// as x / 10 and a raw y as (10 - y) * 9 / 70 - 2/7.
const std::string BOX_PAGE = page("0", line(0, 0, 10, 10));
double normalX(double raw) { return raw / 10.0; }
double normalY(double raw) { return (10.0 - raw) * 9.0 / 70.0 - DESCENT; }

TEST(StrokeFontRead, MapsTheWholeFontIntoOneCell) {
  auto font = read(document(page("A", line(0, 9, 3.5, 2) + line(3.5, 2, 7, 9)) +
                            page("_", line(0, 11, 7, 11))));
  const Glyph& a = font->glyphs['A'];
  ASSERT_EQ(a.strokeCount, 2);
  EXPECT_NEAR(a.strokes[0].x1, 0.0, EPS);
  EXPECT_NEAR(a.strokes[0].y1, 0.0, EPS);  // the baseline, 2/9 of the height above the bottom
  EXPECT_NEAR(a.strokes[0].x2, 0.5, EPS);
  EXPECT_NEAR(a.strokes[0].y2, 1.0, EPS);
  EXPECT_NEAR(a.strokes[1].x2, 1.0, EPS);
  const Glyph& underscore = font->glyphs['_'];
  ASSERT_EQ(underscore.strokeCount, 1);
  EXPECT_NEAR(underscore.strokes[0].y1, -DESCENT, EPS);
  EXPECT_NEAR(underscore.strokes[0].y2, -DESCENT, EPS);
  EXPECT_EQ(glyphsWithStrokes(*font), 2);
}

TEST(StrokeFontRead, BoxStartsAtTenThousandAndZero) {
  // All x negative: the right edge stays at 0. All y above 10000: the top
  // edge stays at 10000.
  auto font = read(document(page("N", line(-10, 20000, -5, 30000))));
  const Stroke& s = font->glyphs['N'].strokes[0];
  EXPECT_NEAR(s.x1, 0.0, EPS);
  EXPECT_NEAR(s.x2, 0.5, EPS);
  EXPECT_NEAR(s.y1, (30000.0 - 20000.0) * 9.0 / (20000.0 * 7.0) - DESCENT, EPS);
  EXPECT_NEAR(s.y2, -DESCENT, EPS);
  // The first end alone can move both edges of the box.
  font = read(document(page("R", line(8, 8, 2, 2))));
  const Stroke& r = font->glyphs['R'].strokes[0];
  EXPECT_NEAR(r.x1, 1.0, EPS);
  EXPECT_NEAR(r.x2, 0.0, EPS);
  EXPECT_NEAR(r.y1, -DESCENT, EPS);
  EXPECT_NEAR(r.y2, 1.0, EPS);
}

TEST(StrokeFontRead, FontOnOneValueGetsScaleZeroNotNaN) {
  auto font = read(document(page("I", line(5, 3, 5, 3) + line(5, 3, 5, 3))));
  const Glyph& g = font->glyphs['I'];
  ASSERT_EQ(g.strokeCount, 2);
  for (int i = 0; i < g.strokeCount; ++i) {
    EXPECT_EQ(g.strokes[i].x1, 0.0);
    EXPECT_EQ(g.strokes[i].x2, 0.0);
    EXPECT_NEAR(g.strokes[i].y1, -DESCENT, EPS);
    EXPECT_NEAR(g.strokes[i].y2, -DESCENT, EPS);
  }
  // Only x on one value: y is still scaled.
  font = read(document(page("I", line(5, 0, 5, 9))));
  EXPECT_EQ(font->glyphs['I'].strokes[0].x1, 0.0);
  EXPECT_NEAR(font->glyphs['I'].strokes[0].y1, 1.0, EPS);
}

TEST(StrokeFontRead, ExtremeCoordinatesStayFinite) {
  auto font = read(document(page("W", line(-1.7e308, -1.7e308, 1.7e308, 1.7e308))));
  const Stroke& s = font->glyphs['W'].strokes[0];
  EXPECT_NEAR(s.x1, 0.0, EPS);
  EXPECT_NEAR(s.x2, 1.0, EPS);
  EXPECT_NEAR(s.y1, 1.0, EPS);
  EXPECT_NEAR(s.y2, -DESCENT, EPS);
  // A span too small for its reciprocal.
  font = read(document(page("W", line(0, 0, 1e-320, 1e-320))));
  const Stroke& t = font->glyphs['W'].strokes[0];
  for (double v : {t.x1, t.y1, t.x2, t.y2}) EXPECT_TRUE(std::isfinite(v)) << v;
}

TEST(StrokeFontRead, OnlyLayoutLinesOfRecognisedPagesAreStrokes) {
  auto font = read(document(
      BOX_PAGE +
      // A line break before the start tag hides the page and its lines.
      "\n" + page("B", line(1, 1, 2, 2)) +
      page("C", line(1, 1, 2, 2, "background") +
                    "<draw:line svg:x1=\"50cm\" svg:y1=\"50cm\" svg:x2=\"60cm\" svg:y2=\"60cm\"/>" +
                    "<draw:rect draw:layer=\"layout\" svg:x=\"-40cm\" svg:y=\"-40cm\"/>" +
                    "\n" + line(-30, -30, 40, 40) + line(2, 3, 4, 5))));
  EXPECT_EQ(font->glyphs['B'].strokeCount, 0);
  const Glyph& c = font->glyphs['C'];
  ASSERT_EQ(c.strokeCount, 1);
  // The box is still 0..10: nothing but the two layout strokes entered it.
  EXPECT_NEAR(c.strokes[0].x1, normalX(2), EPS);
  EXPECT_NEAR(c.strokes[0].y1, normalY(3), EPS);
  EXPECT_NEAR(c.strokes[0].x2, normalX(4), EPS);
  EXPECT_NEAR(c.strokes[0].y2, normalY(5), EPS);
  EXPECT_EQ(glyphsWithStrokes(*font), 2);
}

TEST(StrokeFontRead, KeepsTheFirst64LinesOfAPage) {
  std::string lines;
  for (int i = 0; i < 64; ++i) lines += line(i % 10, 1, 1, 1);
  for (int i = 0; i < 6; ++i) lines += line(500, 500, 600, 600);
  auto font = read(document(BOX_PAGE + page("M", lines) + page("K", line(3, 3, 4, 4))));
  const Glyph& m = font->glyphs['M'];
  ASSERT_EQ(m.strokeCount, MAX_GLYPH_STROKES);
  EXPECT_NEAR(m.strokes[63].x1, normalX(3), EPS);
  // The six lines past the limit did not widen the box, and the next page is read.
  ASSERT_EQ(font->glyphs['K'].strokeCount, 1);
  EXPECT_NEAR(font->glyphs['K'].strokes[0].x2, normalX(4), EPS);
}

TEST(StrokeFontRead, LaterPageReplacesTheGlyph) {
  auto font = read(document(BOX_PAGE + page("A", line(1, 1, 2, 2) + line(2, 2, 3, 3)) +
                            page("A", line(7, 7, 8, 8))));
  ASSERT_EQ(font->glyphs['A'].strokeCount, 1);
  EXPECT_NEAR(font->glyphs['A'].strokes[0].x1, normalX(7), EPS);
}

TEST(StrokeFontRead, PageNameGivesTheCharacter) {
  const struct {
    const char* name;
    int character;
  } cases[] = {
      {"&lt;", '<'}, {"&amp;", '&'},  {"&gt;", '>'},  {"&quot;", '"'}, {"&apos;", '\''},
      {"&#65;", '&'}, {"", '"'},      {"AB", 'A'},    {"&lt", '&'},    {"&amp;x", '&'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto font = read(document(page(c.name, line(1, 1, 2, 2))));
    EXPECT_EQ(font->glyphs[c.character].strokeCount, 1);
    EXPECT_EQ(glyphsWithStrokes(*font), 1);
  }
}

TEST(StrokeFontRead, PagesThatDefineNothingAreSkipped) {
  // A name beginning with a byte of 0x80 or above, and a page with no name:
  // their lines are neither strokes nor part of the box.
  auto font = read(document(BOX_PAGE + page("\xC3\xA9", line(-50, -50, 90, 90)) +
                            "<draw:page draw:style=\"x\">" + line(-50, -50, 90, 90) +
                            "</draw:page>" + page("Z", line(5, 5, 6, 6))));
  EXPECT_EQ(glyphsWithStrokes(*font), 2);
  ASSERT_EQ(font->glyphs['Z'].strokeCount, 1);
  EXPECT_NEAR(font->glyphs['Z'].strokes[0].x1, normalX(5), EPS);
}

TEST(StrokeFontRead, CoordinatesReadAsPlainDecimals) {
  const struct {
    const char* value;
    double expected;
  } cases[] = {
      {"2.5cm", 2.5}, {"2.5in", 2.5}, {" \t2.5", 2.5}, {"+2.5", 2.5}, {"25e-1mm", 2.5},
      {".5", 0.5},    {"5.", 5.0},    {"cm", 0.0},     {"", 0.0},     {"inf", 0.0},
      {"nan", 0.0},   {"1e999", 0.0}, {".e1", 0.0},    {"-", 0.0},    {"3e", 3.0},
      {"+-5", 0.0},   {"--5", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string tag = std::string("<draw:line draw:layer=\"layout\" svg:x1=\"") + c.value +
                      "\" svg:y1=\"5cm\" svg:x2=\"5cm\" svg:y2=\"5cm\"/>";
    auto font = read(document(BOX_PAGE + page("T", tag)));
    ASSERT_EQ(font->glyphs['T'].strokeCount, 1);
    EXPECT_NEAR(font->glyphs['T'].strokes[0].x1, normalX(c.expected), EPS);
  }
  // The namespace prefix does not matter; a missing coordinate reads as 0.
  auto font = read(document(
      BOX_PAGE + page("P", "<draw:line draw:layer=\"layout\" x:x1=\"4\" q:y2=\"6\"/>")));
  const Stroke& s = font->glyphs['P'].strokes[0];
  EXPECT_NEAR(s.x1, normalX(4), EPS);
  EXPECT_NEAR(s.y1, normalY(0), EPS);
  EXPECT_NEAR(s.x2, normalX(0), EPS);
  EXPECT_NEAR(s.y2, normalY(6), EPS);
}

TEST(StrokeFontRead, EmptyElementPageRunsToTheNextPageEnd) {
  auto font = read(document(BOX_PAGE + "<draw:page draw:name=\"E\"/>" + line(1, 1, 2, 2) +
                            page("F", line(3, 3, 4, 4)) + page("G", line(5, 5, 6, 6))));
  ASSERT_EQ(font->glyphs['E'].strokeCount, 2);
  EXPECT_NEAR(font->glyphs['E'].strokes[1].x1, normalX(3), EPS);
  EXPECT_EQ(font->glyphs['F'].strokeCount, 0);
  EXPECT_EQ(font->glyphs['G'].strokeCount, 1);
}

TEST(StrokeFontRead, OnlyTheFirst8191CharactersOfATagCount) {
  const std::string padding(8200, 'p');
  auto font = read(document(
      BOX_PAGE +
      // The name lies past the limit: the page has no name.
      "<draw:page x=\"" + padding + "\" draw:name=\"L\">" + line(1, 1, 2, 2) + "</draw:page>" +
      // The layer lies past the limit: not a stroke. A long tag of another kind
      // is passed over.
      page("J", "<draw:line x=\"" + padding + "\" draw:layer=\"layout\"/>" + "<text>" + padding +
                    "</text>" + line(2, 3, 4, 5)) +
      // The name just within the limit still counts.
      "<draw:page x=\"" + std::string(8191 - 28, 'p') + "\" draw:name=\"Q\">" + line(1, 1, 2, 2) +
      "</draw:page>"));
  EXPECT_EQ(font->glyphs['L'].strokeCount, 0);
  ASSERT_EQ(font->glyphs['J'].strokeCount, 1);
  EXPECT_NEAR(font->glyphs['J'].strokes[0].x1, normalX(2), EPS);
  EXPECT_EQ(font->glyphs['Q'].strokeCount, 1);
}

TEST(StrokeFontRead, EndOfFileCompletesTheGlyph) {
  // The last page has no closing tag; a line cut off by the end of the file
  // is not a stroke.
  auto font = read(BOX_PAGE + "<draw:page draw:name=\"V\">" + line(1, 1, 2, 2) +
                   "<draw:line draw:layer=\"layout\" svg:x1=\"9cm\"");
  EXPECT_EQ(font->glyphs['V'].strokeCount, 1);
  font = read(BOX_PAGE + "<draw:page draw:name=\"V\"");
  EXPECT_EQ(font->glyphs['V'].strokeCount, 0);
}

TEST(StrokeFontRead, FileWithoutPagesLeavesEveryGlyphEmpty) {
  auto font = read(document(page("A", line(1, 1, 2, 2))));
  readStrokeFont("not a drawing at all <<<>>>", *font);
  EXPECT_EQ(glyphsWithStrokes(*font), 0);
  readStrokeFont("", *font);
  EXPECT_EQ(glyphsWithStrokes(*font), 0);
}

// The font the program ships, loaded as the program loads it.
TEST(ShippedFont, FitsTheCell) {
  const char* saved = getenv(FONT_ENV_VARIABLE);
  std::string savedValue = saved ? saved : "";
  setenv(FONT_ENV_VARIABLE, KESTRIN_SOURCE_DIR "/data", 1);
  loadStrokeFont();
  if (saved) {
    setenv(FONT_ENV_VARIABLE, savedValue.c_str(), 1);
  } else {
    unsetenv(FONT_ENV_VARIABLE);
  }
  const StrokeFont& font = strokeFont();

  double minX = 1, maxX = 0, minY = 1, maxY = 0;
  for (int c = 0; c < 256; ++c) {
    const Glyph& g = font.glyphs[c];
    if (c < 0x21 || c > 0x7E) {
      EXPECT_EQ(g.strokeCount, 0) << "code " << c;
      continue;
    }
    SCOPED_TRACE(std::string("glyph ") + static_cast<char>(c));
    ASSERT_GE(g.strokeCount, 1);
    ASSERT_LE(g.strokeCount, MAX_GLYPH_STROKES);
    double gMinX = 1, gMaxX = 0;
    for (int i = 0; i < g.strokeCount; ++i) {
      const Stroke& s = g.strokes[i];
      for (double x : {s.x1, s.x2}) {
        EXPECT_GE(x, -EPS);
        EXPECT_LE(x, 1 + EPS);
        gMinX = std::min(gMinX, x);
        gMaxX = std::max(gMaxX, x);
      }
      for (double y : {s.y1, s.y2}) {
        EXPECT_GE(y, -DESCENT - EPS);
        EXPECT_LE(y, 1 + EPS);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
    }
    // Fixed pitch: every glyph stands on the cell's vertical axis.
    EXPECT_NEAR((gMinX + gMaxX) / 2, 0.5, 1e-3);
    minX = std::min(minX, gMinX);
    maxX = std::max(maxX, gMaxX);
  }
  EXPECT_NEAR(minX, 0.0, EPS);
  EXPECT_NEAR(maxX, 1.0, EPS);
  EXPECT_NEAR(minY, -DESCENT, EPS);
  EXPECT_NEAR(maxY, 1.0, EPS);

  auto yRange = [&](char c) {
    const Glyph& g = font.glyphs[static_cast<unsigned char>(c)];
    double low = 1, high = -1;
    for (int i = 0; i < g.strokeCount; ++i) {
      low = std::min({low, g.strokes[i].y1, g.strokes[i].y2});
      high = std::max({high, g.strokes[i].y1, g.strokes[i].y2});
    }
    return std::make_pair(low, high);
  };
  // Capitals stand on the baseline and are as tall as the text height.
  for (char c : {'H', 'E', 'T', 'Z'}) {
    SCOPED_TRACE(c);
    EXPECT_NEAR(yRange(c).first, 0.0, 1e-6);
    EXPECT_NEAR(yRange(c).second, 1.0, 1e-6);
  }
  // Descenders use the band below the baseline; lower case x sits on it.
  for (char c : {'g', 'p', 'q', 'y'}) {
    SCOPED_TRACE(c);
    EXPECT_LT(yRange(c).first, -0.2);
  }
  EXPECT_NEAR(yRange('x').first, 0.0, 1e-6);
  EXPECT_LT(yRange('x').second, 0.8);
}

}  // namespace
