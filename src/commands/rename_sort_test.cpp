/*
 * Checks sorting, renaming and the n-th name lookup on small libraries built in memory. The sort
 * runs beside a plain neighbour-exchange sort that serves as the model, and both results are
 * turned into text showing order, identity, flags and totals, so one string comparison covers
 * them. Tables of worked cases then pin the order, the counts and the changed flag. The command
 * tests run in a test session and compare the captured output to the letter.
 */
#include "commands/rename_sort.h"

#include <gtest/gtest.h>

#include <random>

#include "commands/edit_test_support.h"
#include "library/writer.h"

using namespace edit_test;

namespace {

// The neighbour-exchange sort exactly as the footprint table was once sorted:
// the fast sort must leave the same order, flags, totals and changed flag.
int referenceCompare(const std::string& a, const std::string& b, bool folded) {
  // Bytes compare as unsigned and the end of a name counts as 0, so a prefix comes first: "A"
  // against "AB" gives 0 - 66, which is negative.
  size_t i = 0;
  for (;; ++i) {
    int x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    int y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    // Folding goes to lower case, which decides where "_" (95) falls: before "b" (98) here, but
    // after "B" (66) in the unfolded comparison.
    if (folded && x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (folded && y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
}

void referenceSort(Library& library, bool descending) {
  library.duplicateCount = 0;
  for (auto& footprint : library.footprints) footprint->nameFlags = 0;
  // The exact pass has to come first: the folded pass leaves case-equal names in the order it
  // finds them, so their byte order survives as the tie-break.
  for (int pass = 0; pass < 2; ++pass) {
    bool folded = pass == 1;
    uint32_t mark = folded ? NAME_CASE_MATCH : NAME_DUPLICATE;
    bool exchanged = true;
    while (exchanged) {
      exchanged = false;
      for (uint32_t i = 0; i + 1 < library.count(); ++i) {
        auto& a = library.footprints[i];
        auto& b = library.footprints[i + 1];
        int c = referenceCompare(a->name, b->name, folded);
        // Only strictly misordered neighbours change places. Exchanging equal ones as well would
        // set exchanged again on each round, and the loop would not end.
        if (descending ? c < 0 : c > 0) {
          std::swap(a, b);
          library.changed = 1;
          exchanged = true;
        } else if (c == 0) {
          // Equal names are marked wherever they meet. The last round, which exchanges nothing,
          // compares every neighbouring pair of the final order, so no equal pair is missed.
          a->nameFlags |= mark;
          b->nameFlags |= mark;
        }
      }
    }
  }
  library.warningCount = library.duplicateCount = 0;
  for (const auto& footprint : library.footprints) {
    // Exact duplicates also compare equal when folded and carry both marks; testing for the
    // duplicate mark first makes them count once, as duplicates.
    if (footprint->nameFlags & NAME_DUPLICATE) {
      library.duplicateCount++;
    } else if (footprint->nameFlags & NAME_CASE_MATCH) {
      library.warningCount++;
    }
  }
}

// Name, identity (in author) and flags of every entry, then the totals.
std::string describe(const Library& library) {
  std::string text;
  for (const auto& footprint : library.footprints) {
    // The author tells equal names apart, so a sort that swapped two identical names would show up
    // as different text.
    text += footprint->name + "/" + footprint->author + "/" +
            std::to_string(footprint->nameFlags) + " ";
  }
  return text + "dup " + std::to_string(library.duplicateCount) + " warn " +
         std::to_string(library.warningCount) + " changed " + std::to_string(library.changed);
}

Library namedLibrary(const std::vector<std::string>& list) {
  Library library;
  for (const std::string& name : list) addFootprint(library, name);
  return library;
}

}  // namespace

TEST(SortLibrary, MatchesNeighbourExchangeOnRandomLibraries) {
  std::mt19937 random(20240611);
  // Short names over a small alphabet give many equal, case-equal and prefix
  // names; "_" lies between the upper- and lower-case letters.
  const std::string alphabet = "aAbB_~";
  for (int round = 0; round < 600; ++round) {
    bool descending = round % 2 == 1;
    Library fast;
    Library slow;
    size_t size = random() % 30;
    if (round % 50 == 0) size = 300;
    for (size_t i = 0; i < size; ++i) {
      std::string name;
      for (size_t length = random() % 4; length > 0; --length) {
        name += alphabet[random() % alphabet.size()];
      }
      // Leftover flags, like the totals of 9 below, have to be cleared by the sort rather than
      // added to.
      uint32_t staleFlags = random() % 4;
      for (Library* library : {&fast, &slow}) {
        Footprint& footprint = addFootprint(*library, name);
        footprint.author = std::to_string(i);
        footprint.nameFlags = staleFlags;
      }
    }
    fast.warningCount = slow.warningCount = 9;
    fast.duplicateCount = slow.duplicateCount = 9;
    sortLibrary(fast, descending);
    referenceSort(slow, descending);
    ASSERT_EQ(describe(fast), describe(slow)) << "round " << round;

    // Sorting the result again: the exact pass still moves names whose byte
    // order differs from their folded order, and so sets changed.
    fast.changed = slow.changed = 0;
    sortLibrary(fast, descending);
    referenceSort(slow, descending);
    ASSERT_EQ(describe(fast), describe(slow)) << "round " << round << " again";
  }
}

TEST(SortLibrary, OrdersByFoldedNameThenBytes) {
  // In the third case the two "X" count as duplicates and "x" as the one warning. The exact pass
  // leaves the fourth as A, AB, A_1, and the folded pass turns the last two round. Byte 0xe9 sorts
  // after "z" because bytes compare unsigned.
  struct Case {
    std::vector<std::string> input;
    bool descending;
    std::vector<std::string> sorted;
    uint32_t duplicates, warnings;
  } cases[] = {
      {{"b", "A", "a", "B"}, false, {"A", "a", "B", "b"}, 0, 4},
      {{"b", "A", "a", "B"}, true, {"b", "B", "a", "A"}, 0, 4},
      {{"X", "x", "X"}, false, {"X", "X", "x"}, 2, 1},
      {{"AB", "A_1", "A"}, false, {"A", "A_1", "AB"}, 0, 0},
      {{"\xe9", "z", "Z"}, false, {"Z", "z", "\xe9"}, 0, 2},
  };
  for (const Case& c : cases) {
    Library library = namedLibrary(c.input);
    sortLibrary(library, c.descending);
    EXPECT_EQ(names(library), c.sorted);
    EXPECT_EQ(library.duplicateCount, c.duplicates);
    EXPECT_EQ(library.warningCount, c.warnings);
    EXPECT_EQ(library.changed, 1);
  }
  Library library = namedLibrary({"X", "x", "X"});
  sortLibrary(library, false);
  // Names that are equal when folded carry the case mark even if they are exact duplicates, so "X"
  // has both flags and "x" at the end only one.
  EXPECT_EQ(library.footprints[0]->nameFlags, NAME_DUPLICATE | NAME_CASE_MATCH);
  EXPECT_EQ(library.footprints[2]->nameFlags, NAME_CASE_MATCH);
}

TEST(SortLibrary, ChangedOnlyWhenAPassMoves) {
  // Each list is expected to end as it began, so changed reports movement within the passes, not a
  // difference between input and result.
  struct Case {
    std::vector<std::string> list;
    bool descending;
    int changed;
  } cases[] = {
      {{}, false, 0},
      {{"only"}, false, 0},
      {{"a", "b", "c"}, false, 0},
      {{"c", "b", "a"}, true, 0},
      {{"A", "a", "a"}, false, 0},
      // Already in folded order, but the exact pass puts B before a and the
      // folded pass moves it back.
      {{"a", "B", "c"}, false, 1},
  };
  for (const Case& c : cases) {
    Library library = namedLibrary(c.list);
    library.warningCount = 7;  // record warnings of the load
    sortLibrary(library, c.descending);
    EXPECT_EQ(library.changed, c.changed) << c.list.size();
    EXPECT_EQ(names(library), c.list);
    // Of A, a, a the two "a" count as duplicates, which leaves one warning for "A". The size is
    // tested first so that the empty list is not indexed.
    EXPECT_EQ(library.warningCount, c.list.size() == 3 && c.list[0] == "A" ? 1u : 0u);
  }
}

TEST(SortCommand, DirectionWordAndSummary) {
  // Only the first character of the second word decides the direction: "-x" sorts descending just
  // as "-" does, while "x" sorts ascending.
  struct Case {
    Words words;
    std::vector<std::string> sorted;
  } cases[] = {
      {{"Sort"}, {"A", "a", "B", "b"}},
      {{"Sort", "-"}, {"b", "B", "a", "A"}},
      {{"So", "-x", "extra"}, {"b", "B", "a", "A"}},
      {{"Sort", "x"}, {"A", "a", "B", "b"}},
  };
  for (Case& c : cases) {
    TestSession t;
    t.open() = namedLibrary({"b", "A", "a", "B"});
    t.open().path = "lib.fpl";
    std::string printed = captured([&] { sortCommand(t.session, c.words); });
    EXPECT_EQ(names(t.open()), c.sorted);
    std::string expected = "\n\nFile: lib.fpl, 4 entries\n";
    for (size_t i = 0; i < 4; ++i) {
      expected += "\n    " + std::to_string(i + 1) + " \"" + c.sorted[i] +
                  "\" ** Warning: Name match, dif by case only **  ";
    }
    EXPECT_EQ(printed, expected + "\n\n  ** 4 warnings found **");
  }
}

TEST(FindNthByName, CountsExactNamesOnly) {
  // Looking for the 3rd "A" passes index 0 and 2 and stops at 4; "a" and "A*" do not count, as the
  // comparison is literal.
  Library library = namedLibrary({"A", "a", "A", "A*", "A"});
  EXPECT_EQ(findNthByName("A", -1, library), 0u);
  EXPECT_EQ(findNthByName("A", 1, library), 0u);
  EXPECT_EQ(findNthByName("A", 2, library), 2u);
  EXPECT_EQ(findNthByName("A", 3, library), 4u);
  EXPECT_EQ(findNthByName("A", 4, library), std::nullopt);
  EXPECT_EQ(findNthByName("A*", 1, library), 3u);
  EXPECT_EQ(findNthByName("?", 1, library), std::nullopt);
}

TEST(RenCommand, MessagesAndWhichFootprintIsRenamed) {
  // The longest name a saved name line holds.
  const std::string longest(MAX_SAVED_NAME_LENGTH, 'n');
  // New names are checked as patterns, so "?C" is refused because of BC, while the old name is
  // matched exactly, so "a" finds nothing. A fourth word that is no number leaves n at 1; 0 and -1
  // are refused.
  struct Case {
    Words words;
    std::vector<std::string> after;
    std::string printed;
  } cases[] = {
      {{"Ren", "A", "C"}, {"C", "A", "B", "BC"}, "\n    1st \"A\" renamed to \"C\""},
      {{"Ren", "A", "C", "2"}, {"A", "C", "B", "BC"}, "\n    2nd \"A\" renamed to \"C\""},
      {{"Ren", "A", "C", "x"}, {"C", "A", "B", "BC"}, "\n    1st \"A\" renamed to \"C\""},
      {{"Ren", "A", "C", "3"}, {"A", "A", "B", "BC"}, "\n  \"A\" (3) not found"},
      {{"Ren", "a", "C"}, {"A", "A", "B", "BC"}, "\n  \"a\" (1) not found"},
      {{"Ren", "A", "B"}, {"A", "A", "B", "BC"}, "\n  B already exists"},
      {{"Ren", "A", "B*"}, {"A", "A", "B", "BC"}, "\n  B* already exists"},
      {{"Ren", "A", "?C"}, {"A", "A", "B", "BC"}, "\n  ?C already exists"},
      {{"Ren", "A", "C", "0"}, {"A", "A", "B", "BC"}, "\n  ?"},
      {{"Ren", "A", "C", "-1"}, {"A", "A", "B", "BC"}, "\n  ?"},
      {{"Ren", "A"}, {"A", "A", "B", "BC"}, "\n  ?"},
      {{"Ren", "A", ""}, {"A", "A", "B", "BC"}, "\n  ?"},
      {{"Ren", "A", longest}, {longest, "A", "B", "BC"},
       "\n    1st \"A\" renamed to \"" + longest + "\""},
      {{"Ren", "A", longest + "x"}, {"A", "A", "B", "BC"},
       "\n  Name too long: \"" + longest + "x\""},
      {{"Ren", "A", std::string(MAX_NAME_LENGTH + 1, 'n')}, {"A", "A", "B", "BC"},
       "\n  Name too long: \"" + std::string(MAX_NAME_LENGTH + 1, 'n') + "\""},
      {{"Ren", "A", "C\"D"}, {"A", "A", "B", "BC"}, "\n  Name can't contain a double quote: C\"D"},
      {{"Ren", "A", " C"}, {"A", "A", "B", "BC"},
       "\n  Name can't begin or end with a blank or tab: \" C\""},
      {{"Ren", "A", "C\t"}, {"A", "A", "B", "BC"},
       "\n  Name can't begin or end with a blank or tab: \"C\t\""},
      {{"Ren", "A", " "}, {"A", "A", "B", "BC"},
       "\n  Name can't begin or end with a blank or tab: \" \""},
      {{"Ren", "A", "C D"}, {"C D", "A", "B", "BC"}, "\n    1st \"A\" renamed to \"C D\""},
  };
  for (Case& c : cases) {
    TestSession t;
    t.open() = namedLibrary({"A", "A", "B", "BC"});
    t.open().footprints[0]->nameFlags = NAME_DUPLICATE | NAME_CASE_MATCH;
    t.open().duplicateCount = 2;
    std::string printed = captured([&] { renCommand(t.session, c.words); });
    // One case has just two words, so words[2] may be read only after the size check.
    SCOPED_TRACE(c.words.size() > 2 ? c.words[2] : "(none)");
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(names(t.open()), c.after);
    // The first two entries both start as "A", and a successful rename here replaces one of them,
    // so looking at these two is enough.
    bool renamed = c.after[0] != "A" || c.after[1] != "A";
    EXPECT_EQ(t.open().changed, renamed ? 1 : 0);
    // Name checks wait for the next Sort or load.
    EXPECT_EQ(t.open().footprints[0]->nameFlags, NAME_DUPLICATE | NAME_CASE_MATCH);
    EXPECT_EQ(t.open().duplicateCount, 2u);
  }
}

TEST(RenCommand, OrdinalSuffixes) {
  struct Case {
    int n;
    const char* printed;
  } cases[] = {{3, "\n    3rd \"A\" renamed to \"Z\""},
               {4, "\n    4th \"A\" renamed to \"Z\""},
               {11, "\n    11th \"A\" renamed to \"Z\""},
               {21, "\n    21th \"A\" renamed to \"Z\""}};
  for (const Case& c : cases) {
    TestSession t;
    // Twenty-one equal names make n = 21 valid, and the n-th match lies at index n - 1.
    t.open() = namedLibrary(std::vector<std::string>(21, "A"));
    Words words{"Ren", "A", "Z", std::to_string(c.n)};
    EXPECT_EQ(captured([&] { renCommand(t.session, words); }), c.printed);
    EXPECT_EQ(t.open().footprints[static_cast<size_t>(c.n - 1)]->name, "Z");
  }
}
