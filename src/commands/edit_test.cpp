/*
 * Exercises the Del, Clean and Add commands and deleteFootprints, the removal routine that Del and
 * Clean share. The removal tests start from one in-memory library of five footprints and compare
 * the remaining names, the printed text and the library's totals. The Add tests write library text
 * to a scratch directory and let the command load it, so they depend on the loader as well.
 * Questions go to a TestSession, which records them and takes its replies from a queue, with yes
 * as the reply once the queue is empty.
 */
#include "commands/edit.h"

#include <gtest/gtest.h>

#include "commands/edit_test_support.h"

using namespace edit_test;

namespace {

// A, A (an exact pair), B (data error), AB, C (data error), with the totals a
// load gives them.
void fillMixed(Library& library) {
  // The authors tell the two equal names apart, so a test can see which one was removed.
  addFootprint(library, "A").author = "first";
  addFootprint(library, "A").author = "second";
  addFootprint(library, "B", 1);
  addFootprint(library, "AB");
  addFootprint(library, "C", 1);
  // No load runs here, so the flags and totals it would have produced are set by hand. They must
  // agree with the footprints above: two duplicates and two with data errors.
  library.footprints[0]->nameFlags = library.footprints[1]->nameFlags =
      NAME_DUPLICATE | NAME_CASE_MATCH;
  library.duplicateCount = 2;
  library.errorCount = 2;
  library.warningCount = 3;
}

// One footprint record as library text. A broken one differs only in its units word, "mm" for
// "MIL", which the loader counts as a data error while still keeping the footprint.
std::string footprintText(const std::string& name, bool broken = false) {
  return "name: \"" + name + "\"\n  units: " + (broken ? "mm" : "MIL") +
         "\n  sel_rect: -10 -10 10 10\n  ref_text: 10 0 0 0 1\n  n_pins: 0\n\n";
}

// The output from the first occurrence of `marker` on (empty when absent),
// which skips the error list a load prints first.
std::string from(const std::string& text, const std::string& marker) {
  size_t at = text.find(marker);
  return at == std::string::npos ? std::string() : text.substr(at);
}

}  // namespace

// The ordinals 0 and 1 both mean the first equal name, and 3 finds nothing because there are two.
// A wildcard pattern ignores the ordinal, as "A*" with 5 shows. With errorsOnly, the exact name
// "A" passes over both sound footprints and removes nothing.
TEST(DeleteFootprints, SelectsByPatternOrdinalAndErrors) {
  struct Case {
    const char* pattern;
    int n;
    bool errorsOnly;
    std::vector<std::string> remaining;
    const char* printed;
  } cases[] = {
      {"A", 0, false, {"A", "B", "AB", "C"}, "\n    A removed"},
      {"A", 1, false, {"A", "B", "AB", "C"}, "\n    A removed"},
      {"A", 2, false, {"A", "B", "AB", "C"}, "\n    A removed"},
      {"A", 3, false, {"A", "A", "B", "AB", "C"}, ""},
      {"a", 0, false, {"A", "A", "B", "AB", "C"}, ""},
      {"A*", 5, false, {"B", "C"}, "\n    A removed\n    A removed\n    AB removed"},
      {"?", 0, false, {"AB"}, "\n    A removed\n    A removed\n    B removed\n    C removed"},
      {"*", 0, true, {"A", "A", "AB"}, "\n    B removed\n    C removed"},
      {"C", 0, true, {"A", "A", "B", "AB"}, "\n    C removed"},
      {"A", 0, true, {"A", "A", "B", "AB", "C"}, ""},
  };
  for (const Case& c : cases) {
    Library library;
    fillMixed(library);
    int removed = 0;
    std::string printed =
        captured([&] { removed = deleteFootprints(library, c.pattern, c.n, c.errorsOnly); });
    SCOPED_TRACE(std::string(c.pattern) + " n=" + std::to_string(c.n));
    EXPECT_EQ(names(library), c.remaining);
    // fillMixed always gives five footprints, so the count returned must be what is absent from
    // the remaining names.
    EXPECT_EQ(removed, 5 - static_cast<int>(c.remaining.size()));
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(library.changed, removed > 0 ? 1 : 0);
  }
}

TEST(DeleteFootprints, NthEqualNameIsTheOneRemoved) {
  Library library;
  fillMixed(library);
  // The first A only lowers n from 2 to 1, and the second is removed, which leaves "first".
  captured([&] { deleteFootprints(library, "A", 2, false); });
  EXPECT_EQ(library.footprints[0]->author, "first");
  // The assignment empties the library before it is filled again; fillMixed itself appends to
  // whatever is there.
  fillMixed(library = Library());
  captured([&] { deleteFootprints(library, "A", 0, false); });
  EXPECT_EQ(library.footprints[0]->author, "second");
}

TEST(DeleteFootprints, KeepsTotalsInStep) {
  Library library;
  fillMixed(library);
  captured([&] { deleteFootprints(library, "A", 0, false); });
  // The remaining A keeps its flag; only the removed one leaves the total.
  EXPECT_EQ(library.duplicateCount, 1u);
  EXPECT_EQ(library.footprints[0]->nameFlags & NAME_DUPLICATE, NAME_DUPLICATE);
  // Removal never touches the warning total, so it keeps the value from fillMixed.
  EXPECT_EQ(library.warningCount, 3u);
  // Two footprints with errors go, B and C, which takes the error total from 2 to 0 while the
  // sound ones stay.
  captured([&] { deleteFootprints(library, "*", 0, true); });
  EXPECT_EQ(library.errorCount, 0u);

  // An emptied library loses its totals and its changed flag; the caller
  // sets the flag again for what it removed.
  captured([&] { deleteFootprints(library, "*", 0, false); });
  EXPECT_EQ(library.count(), 0u);
  EXPECT_EQ(library.duplicateCount, 0u);
  EXPECT_EQ(library.errorCount, 0u);
  // The removals set the flag to 1 first, and the check for an empty library then puts it back to
  // 0.
  EXPECT_EQ(library.changed, 0);
}

TEST(DeleteFootprints, TotalsNeverWrapBelowZero) {
  Library library;
  // The footprint has an error and a duplicate flag while both totals are still 0. The totals are
  // unsigned, so lowering them without a check would give a huge number.
  addFootprint(library, "X", 1).nameFlags = NAME_DUPLICATE;
  // Y keeps the library from becoming empty. Otherwise the totals would be reset to 0 and a
  // wrapped value would go unnoticed.
  addFootprint(library, "Y");
  captured([&] { deleteFootprints(library, "X", 0, false); });
  EXPECT_EQ(library.errorCount, 0u);
  EXPECT_EQ(library.duplicateCount, 0u);
}

// The question depends on the first character of the pattern: "*" asks, "A*" does not. An ordinal
// that is no number, such as "x", counts as 0 and removes the first match, while "+2" is read as
// 2.
TEST(DelCommand, MessagesQuestionsAndCounts) {
  struct Case {
    Words words;
    std::deque<bool> answers;
    std::vector<std::string> questions;
    std::vector<std::string> remaining;
    const char* printed;
  } cases[] = {
      {{"Del"}, {}, {}, {"A", "A", "B", "AB", "C"}, "\n  Nothing to delete..."},
      {{"Del", "*"}, {false}, {"Remove all?"}, {"A", "A", "B", "AB", "C"}, ""},
      {{"Del", "*"},
       {true},
       {"Remove all?"},
       {},
       "\n    A removed\n    A removed\n    B removed\n    AB removed\n    C removed"
       "\n  5 footprints removed"},
      {{"Del", "A*"}, {}, {}, {"B", "C"},
       "\n    A removed\n    A removed\n    AB removed\n  3 footprints removed"},
      {{"Del", "B", "x"}, {}, {}, {"A", "A", "AB", "C"}, "\n    B removed\n  1 footprint removed"},
      {{"Del", "A", "3"}, {}, {}, {"A", "A", "B", "AB", "C"}, "\n  0 footprints removed"},
      {{"Del", "A", "+2"}, {}, {}, {"A", "B", "AB", "C"}, "\n    A removed\n  1 footprint removed"},
  };
  // Not const, because the commands take their words by non-const reference and Clean may append
  // to them.
  for (Case& c : cases) {
    TestSession t;
    fillMixed(t.open());
    t.answers = c.answers;
    std::string printed = captured([&] { delCommand(t.session, c.words); });
    SCOPED_TRACE(c.words.size() > 1 ? c.words[1] : "(none)");
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(t.questions, c.questions);
    EXPECT_EQ(names(t.open()), c.remaining);
    // Emptying the library still leaves it changed, so that Save can say it
    // is empty.
    EXPECT_EQ(t.open().changed, c.remaining.size() < 5 ? 1 : 0);
  }
}

// Clean without a pattern works as "*" and therefore asks first. "A*" asks nothing and removes
// nothing, since A and AB have no errors.
TEST(CleanCommand, RemovesOnlyFootprintsWithErrors) {
  struct Case {
    Words words;
    std::deque<bool> answers;
    std::vector<std::string> questions;
    std::vector<std::string> remaining;
    const char* printed;
  } cases[] = {
      {{"Clean"}, {false}, {"Remove ALL footprints with data errors?"},
       {"A", "A", "B", "AB", "C"}, ""},
      {{"Clean"}, {true}, {"Remove ALL footprints with data errors?"}, {"A", "A", "AB"},
       "\n    B removed\n    C removed\n  2 footprints removed"},
      {{"Clean", "C"}, {}, {}, {"A", "A", "B", "AB"}, "\n    C removed\n  1 footprint removed"},
      {{"Clean", "A*"}, {}, {}, {"A", "A", "B", "AB", "C"}, "\n  0 footprints removed"},
  };
  for (Case& c : cases) {
    TestSession t;
    fillMixed(t.open());
    t.answers = c.answers;
    std::string printed = captured([&] { cleanCommand(t.session, c.words); });
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(t.questions, c.questions);
    EXPECT_EQ(names(t.open()), c.remaining);
  }
  // No answers are queued here, so the question gets yes and the cleaning goes ahead.
  TestSession t;
  fillMixed(t.open());
  Words words{"Clean"};
  captured([&] { cleanCommand(t.session, words); });
  EXPECT_EQ(t.open().errorCount, 0u);
  EXPECT_EQ(t.open().changed, 1);
  // The default pattern is appended to the caller's own words.
  EXPECT_EQ(words, (Words{"Clean", "*"}));
}

class AddCommand : public ::testing::Test {
 protected:
  // The error list work file of one test never meets another's.
  test_support::ScratchDirectory directory{"edit"};
  TestSession t;

  // Takes the words by value, so that a braced list can be passed although addCommand needs an
  // object it may modify.
  std::string run(Words words) {
    return captured([&] { addCommand(t.session, words); });
  }
};

TEST_F(AddCommand, AddsReplacesAndSkipsBrokenFootprints) {
  directory.write("parts.fpl",
                  footprintText("SO8") + footprintText("DIP14", true) + footprintText("QFP32"));
  // The open library starts with a faulty QFP32 and a matching error total of 1, to show that a
  // replacement takes the old entry's error out of the total.
  addFootprint(t.open(), "QFP32", 1);
  t.open().errorCount = 1;
  std::string printed = run({"Add", "parts", "*"});
  EXPECT_NE(printed.find("\n  Adding SO8"
                         "\n  parts.fpl \"DIP14\" has errors, skipped"
                         "\n  Replacing QFP32"
                         "\n  2 footprints added/updated from parts.fpl"),
            std::string::npos)
      << printed;
  EXPECT_EQ(t.questions, (std::vector<std::string>{"QFP32 exists, replace?"}));
  // A replacement keeps its place in the table and a new footprint goes to the end, so QFP32 stays
  // ahead of SO8 although the source file has them the other way round.
  EXPECT_EQ(names(t.open()), (std::vector<std::string>{"QFP32", "SO8"}));
  // The broken QFP32 was replaced by a sound one.
  EXPECT_EQ(t.open().errorCount, 0u);
  EXPECT_EQ(t.open().changed, 1);
  EXPECT_EQ(t.session.scratchLibrary.count(), 0u);
}

TEST_F(AddCommand, DeclinedReplacementLeavesBothAlone) {
  directory.write("parts.fpl", footprintText("QFP32"));
  addFootprint(t.open(), "QFP32").author = "kept";
  t.answers = {false};
  std::string printed = run({"Add", "parts", "QFP32"});
  // A refused replacement adds nothing, so the text is the same as when no name matches.
  EXPECT_EQ(from(printed, "\n  QFP32"),
            "\n  QFP32 not found\n  0 footprints added/updated from parts.fpl");
  EXPECT_EQ(t.open().footprints[0]->author, "kept");
  EXPECT_EQ(t.open().changed, 0);
}

TEST_F(AddCommand, ReportsUnreadableEmptyAndUnmatchedSources) {
  EXPECT_EQ(run({"Add", "parts"}), "\nMissing parameters");
  // A name without an extension gets ".fpl", which is why the message names missing.fpl.
  EXPECT_EQ(run({"Add", "missing", "*"}), "\n  Unable to read missing.fpl");
  directory.write("empty.fpl", "nothing here\n");
  EXPECT_EQ(run({"Add", "empty.fpl", "*"}), "\n  No footprints found in empty.fpl");
  directory.write("broken.fpl", footprintText("DIP14", true));
  // DIP14 is loaded, so this is not the empty case above: it is skipped for its error, the count
  // stays 0 and the not-found line follows.
  std::string printed = run({"Add", "broken", "*"});
  EXPECT_EQ(from(printed, "\n  broken"),
            "\n  broken.fpl \"DIP14\" has errors, skipped\n  * not found"
            "\n  0 footprints added/updated from broken.fpl");
  EXPECT_EQ(t.open().count(), 0u);
  EXPECT_EQ(t.open().changed, 0);
}

TEST_F(AddCommand, WildcardCharactersInANameDoNotFindOtherNames) {
  directory.write("parts.fpl", footprintText("A*"));
  addFootprint(t.open(), "AB");
  std::string printed = run({"Add", "parts", "*"});
  // "A*" taken as a pattern would find AB and ask to replace it. No question shows that the lookup
  // compared exact names.
  EXPECT_TRUE(t.questions.empty());
  EXPECT_EQ(names(t.open()), (std::vector<std::string>{"AB", "A*"}));
  EXPECT_NE(printed.find("\n  Adding A*"), std::string::npos) << printed;
}

TEST_F(AddCommand, StopsWhenTheLibraryIsFull) {
  directory.write("parts.fpl",
                  footprintText("P5") + footprintText("NEW1") + footprintText("NEW2"));
  // Fills the table to its limit with P0, P1 and so on, so P5 from the file meets an equal name.
  for (uint32_t i = 0; i < MAX_FOOTPRINTS; ++i) addFootprint(t.open(), "P" + std::to_string(i));
  std::string printed = run({"Add", "parts", "*"});
  // Replacing P5 needs no new entry and works in a full library. NEW1 does need one and ends the
  // loop, so NEW2 is not mentioned.
  EXPECT_NE(printed.find("\n  Replacing P5\n  Library full, NEW1 not added"
                         "\n  1 footprints added/updated from parts.fpl"),
            std::string::npos)
      << printed;
  EXPECT_EQ(t.open().count(), MAX_FOOTPRINTS);
  // Leaving the loop early must still empty the scratch library, where NEW1 and NEW2 were left
  // behind.
  EXPECT_EQ(t.session.scratchLibrary.count(), 0u);
}
