/*
 * Checks completeLine by giving it the line up to the cursor and comparing the line it leaves and
 * the choices it lists. Each test sets up a session, with a scratch directory where file names can
 * match, and hands a table of cases to expectCases, which runs completed on every row. Candidates
 * come from the command table, the session's footprints and the files on disk, so a change to
 * those can change the expected rows.
 */
#include "shell/completion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "testing/test_support.h"

namespace {

using Choices = std::vector<std::string>;

// Empty choices mean that one candidate or none matched: with one the line grows to the whole
// word, with none it stays as typed. Several matches list their choices and extend the line only
// as far as they agree.
struct Case {
  const char* typed;
  const char* line;  // the typed line after completion
  Choices choices;
};

// Replaces the text from wordStart on and keeps what stands before it. For "rot C1" wordStart is
// 4, so "rot " stays and the replacement "C1 " follows it.
std::string completed(const Session& session, const std::string& typed,
                      Choices* choices = nullptr) {
  Completion completion = completeLine(session, typed);
  if (choices) *choices = completion.choices;
  return typed.substr(0, completion.wordStart) + completion.replacement;
}

void expectCases(const Session& session, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Choices choices;
    EXPECT_EQ(completed(session, c.typed, &choices), c.line) << "typed [" << c.typed << "]";
    EXPECT_EQ(choices, c.choices) << "typed [" << c.typed << "]";
  }
}

// A single capital does not count as typing in capitals, so "S" lists the table's spelling while
// "SO" becomes "SORT ". "Ex" mixes both cases, which also gives the table's spelling.
TEST(Completion, CommandWordsInTheCaseTyped) {
  Session session;
  expectCases(session, {
                           {"Li", "List ", {}},
                           {"li", "list ", {}},
                           {"LI", "LIST ", {}},
                           {"  sa", "  save ", {}},
                           {"Ex", "Extract ", {}},
                           {"h", "help ", {}},
                           {"d", "d", {"del", "dir"}},
                           {"S", "S", {"Save", "Sort"}},
                           {"SO", "SORT ", {}},
                           {"x", "x", {}},
                           // Only the command word is a command.
                           {"end li", "end li", {}},
                       });
  // An empty line still has one empty word, a prefix of every command. The choices come sorted by
  // spelling, not in table order, and a new row must be added to this list.
  Choices all;
  completed(session, "", &all);
  EXPECT_EQ(all, (Choices{"Add", "Clean", "Del", "Dir", "End", "Extract", "For", "Help",
                          "Import", "KiCad", "List", "Open", "Plot", "Quit", "Ren", "Rot", "Save",
                          "Sort", "Test", "View"}));
}

TEST(Completion, FootprintNamesWhereACommandTakesOne) {
  // List offers file names too: none here.
  test_support::ScratchDirectory scratch("completion");
  ASSERT_TRUE(scratch.ready());
  Session session;
  // R1 stands twice to show that equal candidates are merged; the empty name and X;1 are left out
  // because they cannot be typed. R10 keeps R1 from being the only match, so "del R1" gets no
  // finishing blank.
  for (const char* name :
       {"R1", "R10", "C1", "CAP 10u", "CAP 22u", "Q\"1", "X;1", "R1", "", "B\\", "B 2\\"}) {
    test_support::addFootprint(session.openLibrary, name);
  }
  // For "del CA" the two names share "CAP ", whose blank makes the replacement open a quote; it
  // stays open because the word is not finished.
  expectCases(session, {
                           {"del C1", "del C1 ", {}},
                           {"Del R", "Del R1", {"R1", "R10"}},
                           {"del R1", "del R1", {"R1", "R10"}},
                           {"ren R10", "ren R10 ", {}},
                           {"rot C1", "rot C1 ", {}},
                           {"clean C1", "clean C1 ", {}},
                           {"c C1", "c C1 ", {}},
                           {"list C1", "list C1 ", {}},
                           // Names with blanks go inside quotes, as the word splitter reads them.
                           {"del CA", "del \"CAP ", {"CAP 10u", "CAP 22u"}},
                           {"del \"CAP 1", "del \"CAP 10u\" ", {}},
                           {"del \"C1", "del \"C1\" ", {}},
                           {"del Q", "del Q\\\"1 ", {}},
                           // A backslash before the closing quote would escape it.
                           {"del B\\", "del B\\ ", {}},
                           {"del \"B ", "del \"B 2\\", {}},
                           // A name with ';' cannot be typed: the rest would be a comment.
                           {"del X", "del X", {}},
                           {"del C1 ; del C", "del C1 ; del C", {}},
                           // Names are compared as the patterns compare them, in their case.
                           {"del r", "del r", {}},
                           // Plot: every word but the switches.
                           {"plot /s C1 CAP 2", "plot /s C1 CAP 2", {}},
                           {"plot /s C1 \"CAP 2", "plot /s C1 \"CAP 22u\" ", {}},
                           {"plot /R", "plot /R", {}},
                           // View takes Plot's words.
                           {"view /D C1 \"CAP 2", "view /D C1 \"CAP 22u\" ", {}},
                           {"vi /W4 R1", "vi /W4 R1", {"R1", "R10"}},
                           // KiCad: a folder, then patterns.
                           {"kicad out C1", "kicad out C1 ", {}},
                           {"kicad out C1 R1", "kicad out C1 R1", {"R1", "R10"}},
                           {"kicad C1", "kicad C1", {}},
                           // Only the name arguments.
                           {"ren C1 R", "ren C1 R", {}},
                           {"save R", "save R", {}},
                           {"end R", "end R", {}},
                       });
}

TEST(Completion, FileNamesWithTheirDirectories) {
  test_support::ScratchDirectory scratch("completion");
  ASSERT_TRUE(scratch.ready());
  scratch.write("lib.fpl", "");
  scratch.write("libs old.fpl", "");
  // Matches only when the typed name itself begins with a dot, as in "open .h".
  scratch.write(".hidden.fpl", "");
  ASSERT_EQ(mkdir("parts", 0700), 0);
  scratch.write("parts/one.fpl", "");
  scratch.write("parts/two.fpc", "");
  // The only folder inside parts, so "import parts/" goes straight to it despite the two files
  // beside it.
  ASSERT_EQ(mkdir("parts/deep", 0700), 0);
  // The session has no footprints, so List can offer only files here. The two names share "lib",
  // which holds no blank, so "list li" gets no quote; "test libs" leaves one name, and its blank
  // brings the quotes.
  expectCases(Session(), {
                             {"open lib.", "open lib.fpl ", {}},
                             {"test lib", "test lib", {"lib.fpl", "libs old.fpl"}},
                             {"test libs", "test \"libs old.fpl\" ", {}},
                             {"save \"lib.", "save \"lib.fpl\" ", {}},
                             {"add pa", "add parts/", {}},
                             {"dir parts/", "dir parts/", {"deep/", "one.fpl", "two.fpc"}},
                             {"extract parts/t", "extract parts/two.fpc ", {}},
                             {"open parts/d", "open parts/deep/", {}},
                             {"open nowhere/x", "open nowhere/x", {}},
                             {"open .h", "open .hidden.fpl ", {}},
                             {"open parts/one.fpl p", "open parts/one.fpl p", {}},
                             // List takes a footprint name or another file.
                             {"list li", "list lib", {"lib.fpl", "libs old.fpl"}},
                             // Not a file argument.
                             {"del li", "del li", {}},
                             // Import takes a folder: folders only, never final.
                             {"import pa", "import parts/", {}},
                             {"import parts/", "import parts/deep/", {}},
                             {"im li", "im li", {}},
                         });
}

}  // namespace
