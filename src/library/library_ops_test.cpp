/*
 * Tests copyFootprint in two ways: that a copy equals its source yet shares no storage with it,
 * and that it refuses a missing entry or an append to a full library. The first test fills one
 * footprint through addEveryField, appends a copy, replaces an entry with another, then changes
 * the original and reads the copy again.
 */
#include "library/library_ops.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"

namespace {

using test_support::addFootprint;
using test_support::expectSameFootprint;

// Every field holds a value of its own, so that a field the copy leaves out
// shows as a difference.
Footprint& addEveryField(Library& library, const std::string& name) {
  Footprint& f = addFootprint(library, name, 1);
  f.author = "author";
  f.source = "source";
  f.description = "description";
  f.flags = FP_CENTROID | FP_GLUE | FP_VALUE_TEXT | FP_CENTROID_ANGLE;
  f.units = UNITS_MIL;
  f.centroidType = 3;
  f.centroidAngle = 45;
  f.refAngle = 90;
  f.valueAngle = 180;
  f.nameFlags = NAME_CASE_MATCH;
  // The fields run from 0.75 to 4.0 in quarter steps, which a double holds exactly, so two swapped
  // fields show as well.
  double value = 0.5;
  for (double* field : {&f.selRect[0], &f.selRect[1], &f.selRect[2], &f.selRect[3], &f.centroidX,
                        &f.centroidY, &f.refHeight, &f.refWidth, &f.refX, &f.refY,
                        &f.valueHeight, &f.valueWidth, &f.valueX, &f.valueY}) {
    *field = value += 0.25;
  }
  f.texts.push_back({"text", 0.1, 0.2, 0.3, 270, 0.01, 1, 7});
  GlueSpot spot;
  spot.tag = 4;
  spot.diameter = 0.05;
  spot.x = 0.06;
  spot.y = 0.07;
  f.glueSpots.push_back(spot);
  Polyline line;
  line.width = 0.01;
  line.x = 0.02;
  line.y = 0.03;
  line.corners = {{0.1, 0.2, 1}, {0.3, 0.4, 2}};
  line.closed = 1;
  line.closeStyle = 2;
  f.polylines.push_back(line);
  Pin pin;
  pin.name = "A1";
  pin.holeDiameter = 0.03;
  pin.x = 0.4;
  pin.y = 0.5;
  pin.angle = 90;
  pin.hasTopPad = pin.hasInnerPad = pin.hasBottomPad = 1;
  pin.flags = PIN_TOP_MASK | PIN_CONNECT;
  // Each slot gets its own width, 0.01 for slot 0 up to 0.07 for slot 6, so a pad copied to the
  // wrong slot shows. Slot 4, the bottom pad, holds the 0.05 checked after the copy.
  for (int s = 0; s < PAD_SLOT_COUNT; ++s) {
    pin.pads.slot(s) = test_support::pad(SHAPE_RECT, 0.01 * (s + 1), 0.02, 0.03, 0.004, 1);
  }
  f.pins.push_back(pin);
  // A pin with no stored pads follows the full one, so the copy meets both forms of PadSet.
  f.pins.push_back(Pin());
  return f;
}

TEST(CopyFootprint, CopiesEveryFieldIntoItsOwnStorage) {
  Library source;
  Footprint& original = addEveryField(source, "FULL");
  Library destination;
  addFootprint(destination, "OLD");
  ASSERT_TRUE(copyFootprint(destination, APPEND, source, 0));
  ASSERT_EQ(destination.count(), 2u);
  expectSameFootprint(*destination.footprints[1], original);
  // A data error counts in the library it is copied into.
  EXPECT_EQ(destination.errorCount, 1u);

  // In place of an entry, and deep: the copy keeps its values when the
  // original changes.
  ASSERT_TRUE(copyFootprint(destination, 0, source, 0));
  ASSERT_EQ(destination.count(), 2u);
  // The corners and pads lie outside the objects that own them, so a copy that shared either array
  // would now read 9 in place of 0.3 or 0.05.
  original.polylines[0].corners[1].x = 9;
  original.pins[0].pads.slot(SLOT_BOTTOM_PAD).width = 9;
  original.texts[0].text = "changed";
  EXPECT_EQ(destination.footprints[0]->polylines[0].corners[1].x, 0.3);
  EXPECT_EQ(destination.footprints[0]->pins[0].pads[SLOT_BOTTOM_PAD].width, 0.05);
  EXPECT_EQ(destination.footprints[0]->texts[0].text, "text");
}

TEST(CopyFootprint, RefusesMissingEntriesAndAFullLibrary) {
  Library source;
  addFootprint(source, "A");
  Library destination;
  EXPECT_FALSE(copyFootprint(destination, APPEND, source, 1));
  EXPECT_FALSE(copyFootprint(destination, 0, source, 0));  // no entry 0 to replace
  for (uint32_t i = 0; i < MAX_FOOTPRINTS; ++i) addFootprint(destination, "X");
  EXPECT_FALSE(copyFootprint(destination, APPEND, source, 0));
  EXPECT_EQ(destination.count(), MAX_FOOTPRINTS);
  // Replacing does not raise the count, so entry 5 can be overwritten although the library is
  // full.
  EXPECT_TRUE(copyFootprint(destination, 5, source, 0));
  EXPECT_EQ(destination.footprints[5]->name, "A");
}

}  // namespace
