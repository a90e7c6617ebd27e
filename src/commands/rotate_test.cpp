/*
 * Checks the turning of single points and the whole Rot command, run on an in-memory session whose
 * printed text is captured. One fully filled footprint is turned by a quarter and compared with
 * values worked out by hand. The other tests use sparser footprints to look at how angles are
 * brought into range, which entries are turned, when an existing copy is replaced and what happens
 * at the limits. Turned coordinates are compared within a small tolerance, names and messages
 * exactly.
 */
#include "commands/rotate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "commands/edit_test_support.h"
#include "library/writer.h"

using namespace edit_test;

namespace {

class RotTest : public ::testing::Test {
 protected:
  TestSession t;

  // Takes the words by value because rotCommand wants a modifiable reference, which a braced list
  // in the call could not bind to.
  std::string run(Words words) {
    return captured([&] { rotCommand(t.session, words); });
  }
  const Footprint& at(size_t index) { return *t.open().footprints[index]; }
};

// A footprint with something in every field the rotation touches, and in
// some it must leave alone.
Footprint& addFull(Library& library, const std::string& name) {
  Footprint& fp = addFootprint(library, name);
  fp.description = "eight pins";
  fp.flags = FP_CENTROID | FP_CENTROID_ANGLE | FP_VALUE_TEXT | FP_GLUE;
  fp.selRect[0] = -0.1;
  fp.selRect[1] = -0.2;
  fp.selRect[2] = 0.3;
  fp.selRect[3] = 0.4;
  fp.refX = 0.1;
  fp.refAngle = 270;
  fp.refHeight = 0.05;
  fp.centroidX = 0.2;
  fp.centroidAngle = 300;
  fp.valueY = 0.1;
  fp.valueAngle = 0;
  FootprintText text;
  text.x = 0.3;
  text.angle = 90;
  fp.texts.push_back(text);
  GlueSpot spot;
  spot.x = -0.1;
  spot.diameter = 0.02;
  fp.glueSpots.push_back(spot);
  Polyline line;
  line.x = 0.1;
  line.closed = 1;
  // The close style and the corner's side style start non-zero, so that zeros in the copy show the
  // arcs being straightened.
  line.closeStyle = 2;
  line.corners.push_back(Corner{0, 0.1, 1});
  fp.polylines.push_back(line);
  Pin pin;
  pin.name = "1";
  pin.x = 0.1;
  pin.angle = 300;
  pin.pads.slot(SLOT_TOP_PAD) = test_support::pad(SHAPE_RECT, 0.02, 0.03, 0.04);
  fp.pins.push_back(pin);
  return fp;
}

void expectPoint(double x, double y, double wantX, double wantY) {
  // The cosine of a quarter turn in radians does not come out as exactly 0, so a coordinate that
  // should be 0 keeps a tiny remainder.
  EXPECT_NEAR(x, wantX, 1e-12);
  EXPECT_NEAR(y, wantY, 1e-12);
}

}  // namespace

TEST(RotatePoint, TurnsCounterClockwiseAboutTheOrigin) {
  // The constant is exactly the run-time atan(1) / 45 rotations were made with.
  EXPECT_EQ(DEG_TO_RAD, std::atan(1.0) / 45.0);
  // Points with x = 0 take the branch that sets the angle to 90 or -90 degrees without atan2. The
  // origin has radius 0 and stays put whatever the angle.
  struct Case {
    double x, y, degrees, wantX, wantY;
  } cases[] = {
      {0.1, 0, 90, 0, 0.1},   {0, 1, 90, -1, 0},     {0, -1, 90, 1, 0},
      {-1, 0, 180, 1, 0},     {0, 0, 45, 0, 0},      {1, 1, -45, std::sqrt(2.0), 0},
      {3, 4, 360, 3, 4},
  };
  for (const Case& c : cases) {
    double x = c.x, y = c.y;
    rotatePoint(x, y, c.degrees * DEG_TO_RAD);
    expectPoint(x, y, c.wantX, c.wantY);
  }
}

TEST_F(RotTest, QuarterTurnCopyOfEveryField) {
  addFull(t.open(), "SO8");
  std::string printed = run({"Rot", "SO8", "90"});
  EXPECT_EQ(printed, "\n  SO8_ROT_90 created\n\n  1 footprint created or updated\n");
  ASSERT_EQ(t.open().count(), 2u);
  EXPECT_EQ(t.open().changed, 1);
  EXPECT_EQ(t.session.scratchLibrary.count(), 0u);
  EXPECT_EQ(at(0).name, "SO8");  // the source is untouched
  EXPECT_EQ(at(0).refX, 0.1);

  // Everything else is copied as it was.
  Footprint want = at(0);
  want.name = "SO8_ROT_90";
  want.description = "{Rotated 90} eight pins";
  // (-0.1,-0.2)..(0.3,0.4) turned a quarter: x from -0.4 to 0.2, y from -0.1 to 0.3.
  want.selRect[0] = -0.4;
  want.selRect[1] = -0.1;
  want.selRect[2] = 0.2;
  want.selRect[3] = 0.3;
  // A quarter turn sends (x, y) to (-y, x): the reference (0.1, 0) goes to (0, 0.1) and the value
  // text (0, 0.1) to (-0.1, 0).
  want.refX = 0;
  want.refY = 0.1;
  want.refAngle = 0;  // (270 + 90) mod 360
  want.centroidX = 0;
  want.centroidY = 0.2;
  want.centroidAngle = 30;
  want.valueX = -0.1;
  want.valueY = 0;
  want.valueAngle = 90;
  want.texts[0].x = 0;
  want.texts[0].y = 0.3;
  want.texts[0].angle = 180;
  want.glueSpots[0].x = 0;
  want.glueSpots[0].y = -0.1;
  want.polylines[0].x = 0;
  want.polylines[0].y = 0.1;
  // Arc sides come out straight.
  want.polylines[0].corners[0] = Corner{-0.1, 0, 0};
  want.polylines[0].closeStyle = 0;
  // The pad turns with its pin.
  want.pins[0].x = 0;
  want.pins[0].y = 0.1;
  want.pins[0].angle = 30;
  test_support::expectSameFootprint(at(1), want, {nullptr, 1e-12});
}

TEST_F(RotTest, AngleNormalisationNamesAndQuarterTurns) {
  // Coordinates turn by the exact angle, whole-degree fields by q: 44.9 gives q = 0, 45 gives 90.
  // The name holds the formatted angle, so 0.0000001 is named 0 yet still makes a copy, and
  // -0.0000001, brought up to just under 360, is named 360.
  struct Case {
    const char* angle;
    const char* name;
    uint32_t q;
    double degrees;
  } cases[] = {
      {"30", "SO8_ROT_30", 0, 30},          {"44.9", "SO8_ROT_44.9", 0, 44.9},
      {"45", "SO8_ROT_45", 90, 45},         {"135", "SO8_ROT_135", 180, 135},
      {"224.99", "SO8_ROT_224.99", 180, 224.99},
      {"225", "SO8_ROT_225", 270, 225},     {"315", "SO8_ROT_315", 0, 315},
      {"-90", "SO8_ROT_270", 270, 270},     {"450", "SO8_ROT_90", 90, 90},
      {"22.5", "SO8_ROT_22.5", 0, 22.5},    {"90deg", "SO8_ROT_90", 90, 90},
      {"0.0000001", "SO8_ROT_0", 0, 1e-7},  {"-0.0000001", "SO8_ROT_360", 0, 360 - 1e-7},
  };
  for (const Case& c : cases) {
    // Several angles lead to the name SO8_ROT_90; a copy left from an earlier case would bring up
    // the replace question instead of a new entry.
    t.session.openLibrary = Library();
    Footprint& source = addFootprint(t.open(), "SO8");
    source.refX = 1;
    source.refAngle = 10;
    run({"Rot", "SO8", c.angle});
    SCOPED_TRACE(c.angle);
    ASSERT_EQ(t.open().count(), 2u);
    EXPECT_EQ(at(1).name, c.name);
    EXPECT_EQ(at(1).refAngle, (10 + c.q) % 360);
    double x = 1, y = 0;
    // The expected position comes from rotatePoint itself, so this checks the angle handed to it;
    // the turning has its own test above.
    rotatePoint(x, y, c.degrees * DEG_TO_RAD);
    expectPoint(at(1).refX, at(1).refY, x, y);
  }
}

TEST_F(RotTest, RefusesBeforeChangingAnything) {
  addFull(t.open(), "SO8");
  // "nan" and "-inf" are read as numbers and then refused for not being finite, while "abc" and ""
  // yield no number. -720 leaves a negative zero, which compares equal to 0.
  struct Case {
    Words words;
    const char* printed;
  } cases[] = {
      {{"Rot", "SO8"}, "\n  missing parameter(s)"},
      {{"Rot", "SO8", "abc"}, "\n  bad angle value: \"abc\""},
      {{"Rot", "SO8", ""}, "\n  bad angle value: \"\""},
      {{"Rot", "SO8", "nan"}, "\n  bad angle value: \"nan\""},
      {{"Rot", "SO8", "-inf"}, "\n  bad angle value: \"-inf\""},
      {{"Rot", "SO8", "0"}, "\nRotation angle = 0.00, nothing done"},
      {{"Rot", "SO8", "360"}, "\nRotation angle = 0.00, nothing done"},
      {{"Rot", "SO8", "-720"}, "\nRotation angle = 0.00, nothing done"},
      {{"Rot", "XY", "90"}, "\n  can't find \"XY\"\n\n nothing done\n"},
  };
  for (Case& c : cases) {
    EXPECT_EQ(run(c.words), c.printed);
    EXPECT_EQ(t.open().count(), 1u);
    EXPECT_EQ(t.open().changed, 0);
  }
}

TEST_F(RotTest, AppendedCopiesAreNotTurnedAgain) {
  addFootprint(t.open(), "A");
  addFootprint(t.open(), "B");
  // "*" matches the copies too; the search stops at index 2, the first entry behind the starting
  // count of 2.
  EXPECT_EQ(run({"Rot", "*", "90"}),
            "\n  A_ROT_90 created\n  B_ROT_90 created\n\n  2 footprints created or updated\n");
  EXPECT_EQ(names(t.open()), (std::vector<std::string>{"A", "B", "A_ROT_90", "B_ROT_90"}));
}

TEST_F(RotTest, ExistingCopyAfterTheSourceIsReplacedOnYes) {
  addFootprint(t.open(), "A");
  captured([&] { run({"Rot", "A", "90"}); });
  t.open().changed = 0;
  t.answers = {false};
  EXPECT_EQ(run({"Rot", "A", "90"}), "  A_ROT_90 not updated\n\n\n nothing done\n");
  EXPECT_EQ(t.questions, (std::vector<std::string>{"\"A_ROT_90\" exists, replace?"}));
  EXPECT_EQ(t.open().changed, 0);
  ASSERT_EQ(t.open().count(), 2u);
  // Marks the old copy, so that the empty author afterwards proves the entry was replaced, not
  // just kept under the same name.
  t.open().footprints[1]->author = "old";
  EXPECT_EQ(run({"Rot", "A", "90"}),
            "\n  A_ROT_90 replaced\n\n  1 footprint created or updated\n");
  EXPECT_EQ(names(t.open()), (std::vector<std::string>{"A", "A_ROT_90"}));
  EXPECT_EQ(at(1).author, "");
  EXPECT_EQ(t.open().changed, 1);
}

TEST_F(RotTest, CopyBeforeTheSourceIsNotFound) {
  addFootprint(t.open(), "A_ROT_90");
  addFootprint(t.open(), "A");
  // Existing copies are looked for from the entry after the source on, so the one at index 0 is
  // passed over and the name ends up twice.
  EXPECT_EQ(run({"Rot", "A", "90"}), "\n  A_ROT_90 created\n\n  1 footprint created or updated\n");
  EXPECT_TRUE(t.questions.empty());
  EXPECT_EQ(names(t.open()), (std::vector<std::string>{"A_ROT_90", "A", "A_ROT_90"}));
}

TEST_F(RotTest, ReplacedFootprintWithinTheStartingCountIsReachedAgain) {
  addFootprint(t.open(), "A");
  addFootprint(t.open(), "A_ROT_90");
  // The replacement stays at index 1, inside the starting count of 2, so the search meets it next
  // and turns it once more; the new entry at index 2 is beyond the count.
  EXPECT_EQ(run({"Rot", "*", "90"}),
            "\n  A_ROT_90 replaced\n  A_ROT_90_ROT_90 created"
            "\n\n  2 footprints created or updated\n");
  EXPECT_EQ(names(t.open()),
            (std::vector<std::string>{"A", "A_ROT_90", "A_ROT_90_ROT_90"}));
}

TEST_F(RotTest, WildcardCharactersInTheNewNameDoNotFindOtherNames) {
  // Taken as a pattern, "A?_ROT_90" would find AB_ROT_90 and replace it.
  addFootprint(t.open(), "A?");
  addFootprint(t.open(), "AB_ROT_90");
  EXPECT_EQ(run({"Rot", "A?", "90"}),
            "\n  A?_ROT_90 created\n\n  1 footprint created or updated\n");
  EXPECT_TRUE(t.questions.empty());
  EXPECT_EQ(names(t.open()), (std::vector<std::string>{"A?", "AB_ROT_90", "A?_ROT_90"}));
}

TEST_F(RotTest, ErrorTotalFollowsCopiesAndReplacements) {
  addFootprint(t.open(), "A", 1);
  t.open().errorCount = 1;
  run({"Rot", "A", "90"});
  EXPECT_EQ(t.open().errorCount, 2u);
  run({"Rot", "A", "90"});  // replaces the broken copy by another
  // The replaced copy's error is taken off the total and that of its successor put on: 2 - 1 + 1 =
  // 2.
  EXPECT_EQ(t.open().errorCount, 2u);
}

TEST_F(RotTest, LongNamesAndDescriptions) {
  // The copies' names and descriptions must fit the lines they are saved on.
  const std::string longName(MAX_SAVED_NAME_LENGTH - 7, 'n');
  // "_ROT_90" has 7 characters, so longName with it fills the limit exactly; this longer name is
  // one over and is skipped without ending the command.
  addFootprint(t.open(), longName + "x");
  addFootprint(t.open(), longName).description = std::string(250, 'd');
  EXPECT_EQ(run({"Rot", "n*", "90"}),
            "\n  Name too long: \"" + longName + "x_ROT_90\"\n  " + longName +
                "_ROT_90 created\n\n  1 footprint created or updated\n");
  ASSERT_EQ(t.open().count(), 3u);
  EXPECT_EQ(at(2).name.size(), MAX_SAVED_NAME_LENGTH);
  // "{Rotated 90} " takes 13 characters, and the cut falls on the end of the old text.
  EXPECT_EQ(at(2).description,
            "{Rotated 90} " + std::string(MAX_SAVED_DESCRIPTION_LENGTH - 13, 'd'));
}

TEST_F(RotTest, FullLibraryDropsTheCopy) {
  for (uint32_t i = 0; i < MAX_FOOTPRINTS; ++i) addFootprint(t.open(), "P" + std::to_string(i));
  EXPECT_EQ(run({"Rot", "P1", "90"}), "\n  Library full, P1_ROT_90 not created\n\n nothing done\n");
  EXPECT_EQ(t.open().count(), MAX_FOOTPRINTS);
  EXPECT_EQ(t.open().changed, 0);
  EXPECT_EQ(t.session.scratchLibrary.count(), 0u);
}

TEST_F(RotTest, SquareTurnedByFortyFiveGetsItsBoundingBox) {
  Footprint& square = addFootprint(t.open(), "SQ");
  square.selRect[0] = square.selRect[1] = -1;
  square.selRect[2] = square.selRect[3] = 1;
  run({"Rot", "SQ", "45"});
  // The corner (1, 1) turns to (0, 1.414), which sets the upper edge. A box turned by the rounded
  // quarter turn, 90 for this angle, would have stayed at 1.
  const double half = std::sqrt(2.0);
  EXPECT_NEAR(at(1).selRect[0], -half, 1e-12);
  EXPECT_NEAR(at(1).selRect[1], -half, 1e-12);
  EXPECT_NEAR(at(1).selRect[2], half, 1e-12);
  EXPECT_NEAR(at(1).selRect[3], half, 1e-12);
}
