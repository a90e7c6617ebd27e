/*
 * Tables of inputs and expected results check the two text functions of a block, which need no
 * session or open list. They cover quoting, the three replacements and the length limit.
 */
#include "session/block_source.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The limit includes added quotes: 300 letters without a blank keep 255, while "x " and 251
// letters make 253 and leave room for two quotes.
TEST(DirListItem, QuotesDroppedAndAddedAgainForBlanks) {
  const struct {
    std::string line;
    std::string item;
  } cases[] = {
      {"\"a.fpl\"", "a.fpl"},
      {"\"my lib.fpl\"", "\"my lib.fpl\""},
      {"\"libs/a.fpl\"\r", "libs/a.fpl"},
      {"\"tab\there.fpl\"", "\"tab\there.fpl\""},
      {"", ""},
      {"\"" + std::string(300, 'a') + "\"", std::string(255, 'a')},
      // Cut to fit, the closing quote kept so the item stays one word.
      {"\"x " + std::string(300, 'a') + "\"", "\"x " + std::string(251, 'a') + "\""},
  };
  for (const auto& c : cases) EXPECT_EQ(makeDirListItem(c.line), c.item) << c.line;
}

// Only the last dot cuts, so a.b.fpl gives a.b, and quotes in the stored line don't stop a
// replacement.
TEST(SubstituteBlockLine, DollarAtAndHash) {
  const struct {
    const char* stored;
    const char* item;
    unsigned number;
    const char* line;
  } cases[] = {
      {"Test $", "a.fpl", 1, "Test a.fpl"},
      {"Test $", "\"my lib.fpl\"", 2, "Test \"my lib.fpl\""},
      {"Add @ * ; item #", "a.fpl", 1, "Add a * ; item 1"},
      {"Add @ *", "\"my lib.fpl\"", 2, "Add \"my lib\" *"},
      {"x @", "noext", 3, "x noext"},
      {"x @", "\"no ext\"", 3, "x \"no ext\""},
      {"x @", "../dir.d/a.b.fpl", 1, "x ../dir.d/a.b"},
      {"\"$\"#@", "a.fpl", 12, "\"a.fpl\"12a"},
      {"plain line", "a.fpl", 1, "plain line"},
      {"", "a.fpl", 1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(substituteBlockLine(c.stored, c.item, c.number), c.line) << c.stored;
  }
}

TEST(SubstituteBlockLine, CutAt255Characters) {
  std::string item(200, 'p');
  std::string line = substituteBlockLine("$ $ $", item, 1);
  EXPECT_EQ(line.size(), 255u);
  // The first item and the blank take 201 characters, leaving 54 for the second item; the third is
  // never reached.
  EXPECT_EQ(line, item + " " + std::string(54, 'p'));
}

}  // namespace
