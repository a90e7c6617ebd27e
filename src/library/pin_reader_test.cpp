/*
 * Feeds small library texts through the whole reader and checks how the pin section after n_pins
 * is read. Apart from the direct readPinName test, the tests fill a ReadResult with readText and
 * then look at its messages, its error and warning counters and the stored footprints. Because
 * messages are compared as complete strings in many tests, an extra message fails them as surely
 * as a wrong one. Tables of cases hold the error, warning and boundary inputs, and separate tests
 * cover how a section ends and what state an error leaves behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "library/reader.h"
#include "library/reader_test_support.h"

using reader_test::ReadResult;
using reader_test::fatalCodeOf;
using reader_test::readText;

namespace {

// A MIL footprint whose pins begin on line 4 (after n_pins on line 3).
std::string withPins(unsigned count, const std::string& pins) {
  return "name: \"F\"\n  units: MIL\n  n_pins: " + std::to_string(count) + "\n" + pins;
}

std::string message(unsigned line, const std::string& text, const char* name = "F") {
  return "\n   ** (t.fpl - line " + std::to_string(line) + ") \"" + name + "\" " + text + " **";
}

}  // namespace

// One pin carries all seven pad records, one has an unquoted name and a single pad, and the last
// has no pads, so a pad section is seen to end both at the next pin line and at the end of the
// text.
TEST(ReadPins, PinsAndTheirPads) {
  ReadResult r;
  readText(r, withPins(3,
                       "    pin: \"A1\" 40 100 -200 90\n"
                       "      top_pad: 3 60 20 30\n"
                       "      top_mask: 3 64 22 32 0\n"
                       "      top_paste: 3 50 10 20 1\n"
                       "      inner_pad: 1 70 0 0 0 7\n"
                       "      bottom_pad: 4 60 30 30 10\n"
                       "      bottom_mask: 2 1 2 3 4\n"
                       "      bottom_paste: 2 5 6 7 8\n"
                       "    pin: 2 0 1 1 0\n"
                       "      top_pad: 1 50 0 0 0 6\n"
                       "    pin: \"C\" 0 0 0 0\n"));
  EXPECT_EQ(r.messages, "");
  const Footprint& f = r.footprint();
  ASSERT_EQ(f.pinCount(), 3u);
  const Pin& a = f.pins[0];
  EXPECT_EQ(a.name, "A1");
  // Lengths are stored in inches, so 40 MIL becomes 0.04, while the angle is stored turned the
  // other way round: 90 becomes 360 - 90 = 270.
  EXPECT_DOUBLE_EQ(a.holeDiameter, 0.04);
  EXPECT_DOUBLE_EQ(a.x, 0.1);
  EXPECT_DOUBLE_EQ(a.y, -0.2);
  EXPECT_EQ(a.angle, 270u);
  EXPECT_EQ(a.hasTopPad, 1u);
  EXPECT_EQ(a.hasInnerPad, 1u);
  EXPECT_EQ(a.hasBottomPad, 1u);
  // Of A1's copper records only inner_pad has a sixth value, the connect value, so the two connect
  // flags here come from that record.
  EXPECT_EQ(a.flags, PIN_TOP_MASK | PIN_TOP_PASTE | PIN_BOTTOM_MASK | PIN_BOTTOM_PASTE | PIN_CONNECT |
                         PIN_INNER_CONNECT);
  EXPECT_EQ(a.pads[SLOT_TOP_PAD].shape, 3u);
  EXPECT_DOUBLE_EQ(a.pads[SLOT_TOP_PAD].len2, 0.03);
  EXPECT_DOUBLE_EQ(a.pads[SLOT_TOP_PASTE].radius, 0.001);
  EXPECT_EQ(a.pads[SLOT_INNER_PAD].connect, 3u) << "only the two low bits";
  EXPECT_DOUBLE_EQ(a.pads[SLOT_BOTTOM_PAD].radius, 0.01);
  EXPECT_EQ(a.pads[SLOT_BOTTOM_PAD].connect, 0u);
  EXPECT_DOUBLE_EQ(a.pads[SLOT_BOTTOM_PASTE].radius, 0.008);
  EXPECT_EQ(f.pins[1].name, "2");
  // The sixth value 6 is binary 110, and its two low bits leave 2.
  EXPECT_EQ(f.pins[1].pads[SLOT_TOP_PAD].connect, 2u);
  EXPECT_EQ(f.pins[1].flags, PIN_CONNECT);
  EXPECT_EQ(f.pins[2].name, "C");
  EXPECT_EQ(f.pins[2].hasTopPad, 0u);
}

// Repeated records write to the same slot, which shows what a shorter one leaves behind. Four
// values leave the earlier connect alone, five set the radius and reset connect to 0, and six set
// both.
TEST(ReadPins, ConnectValuesOfShortCopperRecords) {
  ReadResult r;
  readText(r, withPins(1,
                       "    pin: \"1\" 40 0 0 0\n"
                       "      top_pad: 1 50 0 0 0 1\n"
                       "      top_pad: 1 50 0 0\n"      // keeps the connect of before
                       "      inner_pad: 1 50 0 0 0 2\n"
                       "      inner_pad: 1 50 0 0 5\n"  // sets it to 0
                       "      bottom_pad: 1 50 0 0 0 3\n"
                       "      bottom_pad: 1 50 0 0\n"));
  EXPECT_EQ(r.messages, "");
  const Pin& pin = r.footprint().pins[0];
  EXPECT_EQ(pin.pads[SLOT_TOP_PAD].connect, 1u);
  EXPECT_EQ(pin.pads[SLOT_INNER_PAD].connect, 0u);
  EXPECT_DOUBLE_EQ(pin.pads[SLOT_INNER_PAD].radius, 0.005);
  EXPECT_EQ(pin.pads[SLOT_BOTTOM_PAD].connect, 3u);
  EXPECT_DOUBLE_EQ(pin.pads[SLOT_TOP_PAD].radius, 0.0) << "no radius given";
}

// Each error with its line; the footprint keeps its declared pin count and
// the next footprint reads normally.
TEST(ReadPins, Errors) {
  // A copper pad needs four values and a mask or paste record five, which is where the missing
  // counts come from. The radius limit is half the smaller of the width and the summed lengths:
  // for 4 41 20 20 21 that is min(41, 20 + 20) / 2 = 20, so 21 is too large. Lengths of 1 and -1
  // add up to 0 and are reported as a size of 0.0.
  struct Case {
    const char* pins;  // from line 4, two pins declared
    const char* error;
    unsigned line;
  } cases[] = {
      {"\n", "blank line while reading pins", 4},
      {"  top_pad: 1 1 1 1\n", "bad pin record", 4},
      {"pin: \"\" 0 0 0 0\n", "bad pin name", 4},
      {"pin: \"open 0 0 0 0\n", "bad pin name", 4},
      {"pin:    \n", "bad pin name", 4},
      {"pin: \"1\" 0 0 0\n", "pin record missing 1 parameter", 4},
      {"pin: 1\n", "pin record missing 4 parameters", 4},
      // The character after the name is passed over, whatever it is.
      {"pin: \"1\"5 0 0 0\n", "pin record missing 1 parameter", 4},
      {"pin: \"1\" 10 0 0 0\nfoo\n", "unknown record type in pin: \"foo\"", 5},
      {"pin: \"1\" 10 0 0 0\n\t name: \"G\"\n", "unknown record type in pin: \"name: \"G\"\"", 5},
      {"pin: \"1\" 10 0 0 0\ntop_pad: 1 2 3\n", "top_pad record missing 1 parameter", 5},
      {"pin: \"1\" 10 0 0 0\ninner_pad: 1\n", "inner_pad record missing 3 parameters", 5},
      {"pin: \"1\" 10 0 0 0\ntop_pad: 7 1 1 1\n", "invalid top pad shape: > 6", 5},
      {"pin: \"1\" 10 0 0 0\ninner_pad: 9 1 1 1\n", "invalid inner pad shape: > 6", 5},
      {"pin: \"1\" 10 0 0 0\ntop_pad: 4 50 20 20 21\n", "invalid top pad size: radius too large", 5},
      {"pin: \"1\" 10 0 0 0\ntop_pad: 4 41 20 20 21\n", "invalid top pad size: radius too large", 5},
      {"pin: \"1\" 10 0 0 0\ninner_pad: 4 50 20 20 21\n", "invalid inner pad size: radius too large", 5},
      {"pin: \"1\" 10 0 0 0\nbottom_pad: 4 50 20 20 21\n",
       "invalid bottom SMT pad size: radius too large", 5},
      {"pin: \"1\" 0 0 0 0\ntop_pad: 1 0 5 5\n", "invalid top SMT pad size: 0.0", 5},
      {"pin: \"1\" 0 0 0 0\ntop_pad: 3 5 1 -1\n", "invalid top SMT pad size: 0.0", 5},
      {"pin: \"1\" 0 0 0 0\nbottom_pad: 5 0 1 1\n", "invalid bottom SMT pad size: 0.0", 5},
      {"pin: \"1\" 0 0 0 0\ntop_mask: 1 2 3 4\n", "top_mask record missing 1 parameter", 5},
      {"pin: \"1\" 0 0 0 0\ntop_paste: 1\n", "top_paste record missing 4 parameters", 5},
      {"pin: \"1\" 0 0 0 0\nbottom_mask:\n", "bottom_mask record missing 5 parameters", 5},
      {"pin: \"1\" 0 0 0 0\nbottom_paste: 1 2 3\n", "bottom_paste record missing 2 parameters", 5},
  };
  for (const Case& c : cases) {
    ReadResult r;
    // The rows end with a line end of their own, so the added one makes a blank line before NEXT.
    // The failed footprint is left at its error, and the scan for the next name line skips
    // whatever remains.
    readText(r, withPins(2, c.pins) + "\nname: \"NEXT\"\n");
    EXPECT_EQ(r.messages, message(c.line, c.error)) << c.pins;
    EXPECT_EQ(r.load.loadErrorCount, 1u) << c.pins;
    // Stops the test before footprint() is used on a result that holds none.
    ASSERT_GE(r.count, 1u) << c.pins;
    EXPECT_EQ(r.footprint().pinCount(), 2u) << c.pins;
    // After an error pinCount() still gives the declared 2 while the vector holds 1, so code that
    // walks the pins of such a footprint must go by the vector's size.
    EXPECT_EQ(r.footprint().pins.size(), 1u) << "only the pin that failed is held: " << c.pins;
    EXPECT_EQ(r.library.footprints.back()->name, "NEXT") << c.pins;
  }
}

// The error carries the number of the last line that was read, 4, and the pin completed before it
// is kept.
TEST(ReadPins, EndOfFileBeforeThePins) {
  ReadResult r;
  readText(r, withPins(2, "pin: 1 0 0 0 0\n"));
  EXPECT_EQ(r.messages, message(4, "premature EOF reading fp pins"));
  EXPECT_EQ(r.footprint().pins[0].name, "1");
}

TEST(ReadPins, NoPinsAfterAMissingCount) {
  ReadResult r;
  readText(r, "name: \"F\"\n  n_pins:\n");
  EXPECT_EQ(r.messages, message(2, "n_pins record missing 1 parameter"));
  EXPECT_EQ(r.footprint().pinCount(), 0u);
}

// The pin at 30000, 100 has neither coordinate above 30 in., yet it warns because its distance
// from the origin is about 30.0002 in. The inner pad of 3000 and 3001 warns on the sum of its
// lengths, 6.001 in.
TEST(ReadPins, Warnings) {
  struct Case {
    const char* pins;  // one pin declared
    const char* warning;
  } cases[] = {
      {"pin: \"123456789012345678901234567890123\" 0 0 0 0\n", "Warning: pin name > 32 characters (33)"},
      {"pin: \"1\" 1500 0 0 0\n", "Warning: pin hole diameter > 1.0 in. (1.500)"},
      {"pin: \"1\" 0 30000 100 0\n", "Warning: pin located over 30 in. from origin"},
      {"pin: \"1\" 10 0 0 0\ntop_pad: 1 6001 0 0\n", "Warning: pad dimension over 6.0 in."},
      {"pin: \"1\" 10 0 0 0\ninner_pad: 3 10 3000 3001\n", "Warning: pad dimension over 6.0 in."},
      {"pin: \"1\" 10 0 0 0\nbottom_pad: 6 6001 0 0\n", "Warning: pad dimension over 6.0 in."},
  };
  for (const Case& c : cases) {
    ReadResult r;
    // The extra mask record belongs to the same pin, so finding its flag set proves that the
    // warning did not end the pin.
    readText(r, withPins(1, c.pins) + "top_mask: 1 2 3 4 5\n");
    EXPECT_EQ(r.load.loadWarningCount, 1u) << c.pins;
    EXPECT_NE(r.messages.find(c.warning), std::string::npos) << c.pins << r.messages;
    EXPECT_EQ(r.load.loadErrorCount, 0u) << c.pins << r.messages;
    EXPECT_EQ(r.footprint().pins[0].flags & PIN_TOP_MASK, PIN_TOP_MASK) << "reading goes on";
  }
}

// Values exactly on a limit must pass without a warning. The large counts come with no pins at
// all, so both end in one error, and only 2501 adds the warning about the count.
TEST(ReadPins, Boundaries) {
  struct Case {
    const char* what;
    std::string text;
    unsigned warnings;
    unsigned errors;
  } cases[] = {
      {"count 0", withPins(0, ""), 0, 0},
      {"count 2500", withPins(2500, "") , 0, 1},
      {"count 2501", withPins(2501, ""), 1, 1},
      {"name of 32", withPins(1, "pin: \"12345678901234567890123456789012\" 0 0 0 0\n"), 0, 0},
      {"30 in exactly", withPins(1, "pin: 1 0 30000 0 0\n"), 0, 0},
      {"hole of 1 in", withPins(1, "pin: 1 1000 0 0 0\n"), 0, 0},
      {"radius at half the length", withPins(1, "pin: 1 10 0 0 0\ntop_pad: 4 50 20 20 20\n"), 0, 0},
      {"6 in pad", withPins(1, "pin: 1 10 0 0 0\ntop_pad: 5 6000 3000 3000\n"), 0, 0},
      {"SMT pin with a pad of shape 0", withPins(1, "pin: 1 0 0 0 0\ntop_pad: 0 0 0 0\n"), 0, 0},
      {"SMT pin without pads", withPins(1, "pin: 1 0 0 0 0\n"), 0, 0},
      {"bottom pad shape above 6", withPins(1, "pin: 1 0 0 0 0\nbottom_pad: 9 0 0 0\n"), 0, 0},
      {"top_mask with four sizes", withPins(1, "pin: 1 0 0 0 0\ntop_mask: 1 2 3 4 5\n"), 0, 0},
  };
  for (const Case& c : cases) {
    ReadResult r;
    readText(r, c.text);
    EXPECT_EQ(r.load.loadWarningCount, c.warnings) << c.what << r.messages;
    EXPECT_EQ(r.load.loadErrorCount, c.errors) << c.what << r.messages;
  }
}

TEST(ReadPins, SectionEnds) {
  // Three pin blocks for four declared, then a blank line.
  const std::string threePins = "pin: 1 0 0 0 0\npin: 2 0 0 0 0\npin: 3 0 0 0 0\n";
  ReadResult blank;
  readText(blank, withPins(4, threePins + "\nname: \"G\"\n"));
  EXPECT_EQ(blank.messages, message(7, "blank line while reading pins"));
  EXPECT_EQ(blank.count, 2u);

  // ... then the next footprint's name line: it is used up as a pad record.
  ReadResult joined;
  // Without a blank line the name line is read while the third pin's pads are expected. The scan
  // then resumes at the units line, finds no further name, and G is never loaded.
  readText(joined, withPins(4, threePins + "name: \"G\"\n  units: MIL\n"));
  EXPECT_EQ(joined.messages, message(7, "unknown record type in pin: \"name: \"G\"\""));
  EXPECT_EQ(joined.count, 1u);
  EXPECT_EQ(joined.footprint().pins[2].pads[SLOT_TOP_PAD].shape, 0u);

  // Five blocks for four declared: the fifth goes without a message.
  ReadResult surplus;
  // The fourth pin completes the footprint, and the scan for the next name line passes over the
  // fifth pin and its pad. That is why G is found here without a blank line before it.
  readText(surplus, withPins(4, threePins + "pin: 4 0 0 0 0\npin: 5 0 0 0 0\ntop_pad: 1 1 1 1\nname: \"G\"\n"));
  EXPECT_EQ(surplus.messages, "");
  ASSERT_EQ(surplus.count, 2u);
  EXPECT_EQ(surplus.footprint().pinCount(), 4u);
  EXPECT_EQ(surplus.footprint().pins[3].name, "4");

  // A line of blanks ends a pad section but is no empty pin line.
  ReadResult blanks;
  // The line of blanks closes the first pin's pads and is then taken as the second pin's line,
  // where it fails for lack of a pin keyword.
  readText(blanks, withPins(2, "pin: 1 0 0 0 0\n  \t\n"));
  EXPECT_EQ(blanks.messages, message(5, "bad pin record"));
}

TEST(ReadPins, UnknownRecordClearsTheTopPad) {
  ReadResult r;
  readText(r, withPins(1, "pin: 1 10 0 0 0\ntop_pad: 1 50 0 0 0 3\nbogus\n"));
  // The pad had shape 1, width 0.05 and connect 3 before the unknown line, so zeros here show that
  // the slot was wiped and not merely left unset.
  const Pad& pad = r.footprint().pins[0].pads[SLOT_TOP_PAD];
  EXPECT_EQ(pad.shape, 0u);
  EXPECT_EQ(pad.width, 0.0);
  EXPECT_EQ(pad.connect, 0u);
  EXPECT_EQ(r.footprint().pins[0].hasTopPad, 1u) << "its flag is left as it was";
}

// A line of 127 characters leaves its line end to be read as a separate, empty line. If that
// counted as the end of the pad section, top_pad would be taken for the second pin's line and
// fail.
TEST(ReadPins, PinLineOfExactlyTheLimitKeepsItsPads) {
  std::string name(96, 'p');
  std::string line = "    pin: \"" + name + "\" 10 200 300 0";
  // The text so far is 10 + 96 + 1 + 13 = 120 characters, so seven blanks fill it up to 127.
  line += std::string(127 - line.size(), ' ');
  ASSERT_EQ(line.size(), 127u);
  ReadResult r;
  readText(r, withPins(2, line + "\n      top_pad: 1 50 0 0\n    pin: 2 0 0 0 0\n"));
  EXPECT_EQ(r.load.loadErrorCount, 0u) << r.messages;
  EXPECT_EQ(r.load.loadWarningCount, 1u) << "the name is longer than 32";
  EXPECT_EQ(r.footprint().pins[0].hasTopPad, 1u);
  EXPECT_EQ(r.footprint().pins[1].name, "2");
}

// A short bottom_pad record stops the whole load, with no message of its own:
// the loader reports it.
TEST(ReadPins, BottomPadWithTooFewValuesStopsTheLoad) {
  const std::string next = "\nname: \"NEXT\"\n";
  ReadResult stopped;
  readText(stopped, withPins(1, "pin: 1 10 0 0 0\nbottom_pad: 1 2 3\n") + next);
  EXPECT_EQ(stopped.load.stopCode, 2503);
  EXPECT_STREQ(fatalMessage(stopped.load.stopCode), "bad fp bottom_pad record");
  // readLibrary appends the footprint before it looks at stopCode, so the one that caused the stop
  // is still counted.
  EXPECT_EQ(stopped.count, 1u) << "nothing after it is read";
  EXPECT_EQ(stopped.messages, "");

  // The same text with a fourth value is the control: it loads fully and NEXT is read as well.
  ReadResult read;
  readText(read, withPins(1, "pin: 1 10 0 0 0\nbottom_pad: 1 2 3 4\n") + next);
  EXPECT_EQ(read.load.stopCode, 0);
  EXPECT_EQ(read.count, 2u);
}

// In these cases the result equals the length of the name. The cursor stops right behind the
// closing quote or at the blank after a word, and for an empty quoted name it still moves past
// both quotes although the result is 0.
TEST(ReadPinName, QuotedOrOneWord) {
  struct Case {
    const char* text;
    int result;
    const char* name;
    const char* rest;  // where the cursor is left
  } cases[] = {
      {" \"A 1\" 0 0", 3, "A 1", " 0 0"},
      {"  12 0 0", 2, "12", " 0 0"},
      {" 12", 2, "12", ""},
      {"   ", 0, "", ""},
      {" \"\" 0", 0, "", " 0"},
      {" x \"q\" 5", 1, "q", " 5"},  // a quote anywhere makes it quoted
  };
  for (const Case& c : cases) {
    std::string name;
    const char* cursor = c.text;
    EXPECT_EQ(readPinName(name, cursor, 128), c.result) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_STREQ(cursor, c.rest) << c.text;
  }
}
