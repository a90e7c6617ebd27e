#include "shell/line_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "library/console.h"
#include "testing/test_support.h"

namespace {

std::vector<std::string> allLines(const std::string& text) {
  platform::File stream = test_support::textStream(text);
  std::vector<std::string> lines;
  std::string line;
  while (readLimitedLine(stream.get(), line)) lines.push_back(line);
  return lines;
}

TEST(ReadLimitedLine, PiecesOf255AndLineEnds) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(allLines(""), Lines{});
  EXPECT_EQ(allLines("a\nb"), (Lines{"a", "b"}));
  EXPECT_EQ(allLines("a\r\n\r\nb\r\n"), (Lines{"a", "", "b"}));
  // A lone CR stays; the interpreter cuts the line there.
  EXPECT_EQ(allLines("a\rb\n"), Lines{"a\rb"});
  EXPECT_EQ(allLines(std::string("ab\0cd\nx\n", 8)), (Lines{"ab", "x"}));
  std::string longLine(300, 'x');
  EXPECT_EQ(allLines(longLine + "\n"), (Lines{std::string(255, 'x'), std::string(45, 'x')}));
  // Exactly 255 characters: the line end is read as an empty line, also
  // when it is CR LF (the CR does not count toward the limit).
  std::string full(255, 'y');
  EXPECT_EQ(allLines(full + "\nz\n"), (Lines{full, "", "z"}));
  EXPECT_EQ(allLines(std::string(254, 'y') + "\r\nz\n"), (Lines{std::string(254, 'y'), "z"}));
}

// Runs confirm at the keyboard with `typed` as standard input.
struct Asked {
  bool answer;
  std::string printed;
};

Asked askWith(const std::string& typed, Session& session) {
  platform::File keyboard = test_support::textStream(typed);
  session.keyboard = keyboard.get();
  Asked asked;
  asked.printed = test_support::captured([&] { asked.answer = confirmQuestion(session, "Run?"); });
  session.keyboard = nullptr;
  return asked;
}

TEST(Confirm, AsksAtTheKeyboardUntilYesOrNo) {
  const std::string question = "\n  (Y/N) Run? ";
  const struct {
    const char* typed;
    bool answer;
    int times;
  } cases[] = {
      {"y\n", true, 1},
      {"Yes please\n", true, 1},
      {"   y\n", true, 1},
      {"n\n", false, 1},
      {"N\n", false, 1},
      {"maybe\n\ny\n", true, 3},
      // Only spaces are skipped, not tabs.
      {"\ty\nn\n", false, 2},
      // The end of input counts as no and is not asked again.
      {"", false, 1},
      {"maybe\n", false, 2},
  };
  for (const auto& c : cases) {
    Session session;
    Asked asked = askWith(c.typed, session);
    EXPECT_EQ(asked.answer, c.answer) << c.typed;
    std::string expected;
    for (int i = 0; i < c.times; ++i) expected += question;
    EXPECT_EQ(asked.printed, expected) << c.typed;
  }
}

TEST(Confirm, YesWithoutAskingInScriptsAndBlocks) {
  Session inScript;
  inScript.commandSource = test_support::textStream("");
  Asked asked = askWith("n\n", inScript);
  EXPECT_TRUE(asked.answer);
  EXPECT_EQ(asked.printed, "");

  Session inBlock;
  inBlock.forEachActive = true;
  asked = askWith("n\n", inBlock);
  EXPECT_TRUE(asked.answer);
  EXPECT_EQ(asked.printed, "");
}

}  // namespace
