/*
 * Pins down the exact text and the remembered state that the drawing commands leave in a layer
 * file. Most drawing tests use a MemoryLayer, whose text() sends on the waiting block before
 * reading, so output can be checked in mid-test and drawing can go on. What a command writes
 * depends on the aperture and position left by the one before it, so the order of calls is part of
 * each expectation and each test starts with fresh layers.
 */
#include "plot/gerber_primitives.h"

#include <gtest/gtest.h>

#include <cmath>

#include "plot/gerber_primitives_test_support.h"

TEST(SelectAperture, WritesEachChangeOnce) {
  MemoryLayer m;
  selectAperture(m.layer, 12);
  EXPECT_EQ(m.text(), "\nG54D12*\n\n");
  selectAperture(m.layer, 12);
  EXPECT_EQ(m.text(), "\nG54D12*\n\n");
  selectAperture(m.layer, 999);
  EXPECT_EQ(m.text(), "\nG54D12*\n\n\nG54D999*\n\n");
}

TEST(SelectAperture, UnselectableCodesWriteNothingButStillCount) {
  for (int code : {0, 9, 1000, -5}) {
    MemoryLayer m;
    selectAperture(m.layer, 12);
    selectAperture(m.layer, code);
    EXPECT_EQ(m.text(), "\nG54D12*\n\n") << code;
    EXPECT_EQ(m.layer.currentDcode, code);
    // The unselectable code replaced 12 as the current one, so 12 counts as a change and is
    // written again.
    selectAperture(m.layer, 12);
    EXPECT_EQ(m.text(), "\nG54D12*\n\n\nG54D12*\n\n") << code;
  }
}

// Half a unit is added away from zero, then the cast truncates: -0.0000004 inches is -0.4 units,
// becomes -0.9 and ends as a plain 0 without a sign. 5000 inches would be 5000000000 units and is
// held at the 32-bit maximum.
TEST(FormatCoordinates, RoundsHalfAwayFromZeroAndClamps) {
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {1.0, "X1000000"},       {0.0000004, "X0"},        {0.0000006, "X1"},
      {-0.0000006, "X-1"},     {-0.0000004, "X0"},       {-0.25, "X-250000"},
      {0.0000005, "X1"},       {-0.0000005, "X-1"},      {0.0, "X0"},
      {2147.483647, "X2147483647"},                      {5000.0, "X2147483647"},
      {-2147.483648, "X-2147483648"},                    {-1e300, "X-2147483648"},
      {NAN, "X0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatCoordinates(c.x, 0, COORD_X), c.text) << c.x;
  }
}

TEST(FormatCoordinates, WritesTheAxesAskedForXFirst) {
  EXPECT_EQ(formatCoordinates(0.5, -0.125, COORD_X | COORD_Y), "X500000Y-125000");
  EXPECT_EQ(formatCoordinates(0.5, -0.125, COORD_Y), "Y-125000");
  EXPECT_EQ(formatCoordinates(0.5, -0.125, 0), "");
}

TEST(DrawLine, MovesOnlyWhenNotAlreadyAtAnEnd) {
  MemoryLayer m;
  EXPECT_GT(drawLine(m.layer, 0, 0, 1, 0), 0);
  // Starts where the last one ended: no move.
  drawLine(m.layer, 1, 0, 1, 0.5);
  // Ends where the plotter stands: drawn backwards, no move.
  drawLine(m.layer, 0.25, 0.5, 1, 0.5);
  // Neither end: a move with both coordinates.
  drawLine(m.layer, 2, 2, 3, 3);
  EXPECT_EQ(m.text(),
            "X0Y0D02*\nX1000000D01*\n"
            "Y500000D01*\n"
            "X250000D01*\n"
            "X2000000Y2000000D02*\nX3000000Y3000000D01*\n");
}

// The plotter stands at (1, 0), the second line's end, so the ends are swapped and the position
// becomes the line's given start, (1, 1).
TEST(DrawLine, ReversedLineIsASingleDraw) {
  MemoryLayer m;
  drawLine(m.layer, 0, 0, 1, 0);
  drawLine(m.layer, 1, 1, 1, 0);
  EXPECT_EQ(m.text(), "X0Y0D02*\nX1000000D01*\nY1000000D01*\n");
  EXPECT_EQ(m.layer.currentX, 1.0);
  EXPECT_EQ(m.layer.currentY, 1.0);
}

TEST(DrawLine, ZeroLengthDrawWritesXAlone) {
  MemoryLayer m;
  drawLine(m.layer, 0.5, 0.5, 0.5, 0.5);
  EXPECT_EQ(m.text(), "X500000Y500000D02*\nX500000D01*\n");
}

TEST(DrawLine, ComparesExactDoublesNotRoundedCoordinates) {
  MemoryLayer m;
  drawLine(m.layer, 0, 0, 0.1, 0);
  // Rounds to the same millionth, but is not the same point: moves.
  drawLine(m.layer, 0.1000000001, 0, 0.2, 0);
  EXPECT_EQ(m.text(), "X0Y0D02*\nX100000D01*\nX100000Y0D02*\nX200000D01*\n");
}

// A flash is written whole even at the current position, but a line starting there needs no move
// and leaves out the unchanged X.
TEST(FlashAt, WritesBothCoordinatesAndSetsThePosition) {
  MemoryLayer m;
  flashAt(m.layer, 0.5, 0.25);
  flashAt(m.layer, 0.5, 0.25);
  drawLine(m.layer, 0.5, 0.25, 0.5, 1);
  EXPECT_EQ(m.text(), "X500000Y250000D03*\nX500000Y250000D03*\nY1000000D01*\n");
}

TEST(DrawLine, EachFileKeepsItsOwnPosition) {
  MemoryLayer top, silk;
  drawLine(top.layer, 0, 0, 1, 0);
  drawLine(silk.layer, 1, 0, 2, 0);
  EXPECT_EQ(silk.text(), "X1000000Y0D02*\nX2000000D01*\n");
}

// The corners come in swapped order and are sorted first. Each side then starts where the last one
// ended, so a single move serves all four.
TEST(DrawRectangle, RunsCounterClockwiseFromTheLowerLeftCorner) {
  MemoryLayer m;
  EXPECT_GT(drawRectangle(m.layer, 1.0, 0.5, 0.0, 0.0), 0);
  EXPECT_EQ(m.text(), "X0Y0D02*\nX1000000D01*\nY500000D01*\nX0D01*\nY0D01*\n");
}

TEST(DrawRectangle, StopsAtTheFirstFailedSide) {
  // A stream opened for reading refuses every write: the block that goes to
  // it first fails, and nothing is drawn after that.
  LayerFile layer;
  layer.file.reset(fopen("/dev/null", "r"));
  ASSERT_NE(layer.file, nullptr);
  // Succeeds because the text only waits in the block; the stream is first tried by the flush.
  EXPECT_GT(drawLine(layer, 5, 5, 6, 6), 0);
  EXPECT_FALSE(flushLayer(layer));
  EXPECT_LE(drawRectangle(layer, 0, 0, 1, 2), 0);
  // Only the first side's move was tried; later sides would have moved on.
  EXPECT_EQ(layer.currentX, 0.0);
  EXPECT_EQ(layer.currentY, 0.0);
  // The failure sticks: nothing is waiting now, yet the flush still reports the lost block.
  EXPECT_FALSE(flushLayer(layer));
}

TEST(DrawLine, OutputLongerThanABlockArrivesWhole) {
  MemoryLayer m;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    // Every line moves in both axes, so each is one move and one draw.
    double x = (i % 97) * 0.001 + i, y = -(i % 89) * 0.01 - i;
    // From about i = 2147 the coordinates are clamped and the lines look alike, but both axes are
    // still written because positions are compared as unrounded doubles.
    drawLine(m.layer, x, y, x + 0.5, y + 0.25);
    expected += formatCoordinates(x, y, COORD_X | COORD_Y) + "D02*\n" +
                formatCoordinates(x + 0.5, y + 0.25, COORD_X | COORD_Y) + "D01*\n";
    if (i % 5000 == 0) {
      selectAperture(m.layer, 10 + i / 5000);
      expected += "\nG54D" + std::to_string(10 + i / 5000) + "*\n\n";
    }
  }
  // Makes sure that more than four blocks of 65536 characters were filled, so the comparison
  // covers text on both sides of several flushes.
  ASSERT_GT(expected.size(), size_t(4) << 16);
  EXPECT_EQ(m.text(), expected);
}

TEST(Primitives, LayerWithoutFileIsSkipped) {
  LayerFile layer;
  selectAperture(layer, 12);
  flashAt(layer, 1, 1);
  EXPECT_LE(drawLine(layer, 0, 0, 1, 1), 0);
  EXPECT_LE(drawRectangle(layer, 0, 0, 1, 1), 0);
  EXPECT_EQ(layer.currentX, POINT_UNSET);
}

// The last six digits of the reach are decimals: 99999999 leaves 99 whole inches and two digits,
// 100000000 leaves 100 and needs three. 2147483648 is the largest magnitude a clamped coordinate
// can have, and the last case shows the cap at six.
TEST(IntegerDigitsFor, GrowFromTwoAtAHundredInches) {
  struct Case {
    int64_t reach;
    int digits;
  };
  const Case cases[] = {
      {0, 2},          {99999999, 2},          {100000000, 3},  {999999999, 3},
      {1000000000, 4}, {2147483648LL, 4},      {99999999999LL, 5}, {100000000000000LL, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(integerDigitsFor(c.reach), c.digits) << c.reach;
}
