#include <gtest/gtest.h>

#include "shell/interpreter.h"

namespace {

struct SplitCase {
  const char* line;
  Words words;
};

TEST(SplitArguments, QuotesBlanksAndBackslashes) {
  const SplitCase cases[] = {
      {"", {}},
      {" \t ", {}},
      {"list", {"list"}},
      {"  \tdel  A*\t 2  ", {"del", "A*", "2"}},
      {"open \"my lib\"", {"open", "my lib"}},
      {"ren a\\\"b xy", {"ren", "a\"b", "xy"}},
      // A quoted word ends at its quote even without a blank after it.
      {"\"ab\"cd", {"ab", "cd"}},
      // No closing quote: the word runs to the end of the line.
      {"open \"my lib", {"open", "my lib"}},
      {"x \"a\\\"b c\" y", {"x", "a\"b c", "y"}},
      // A quote inside a plain word is an ordinary character.
      {"ab\"cd ef", {"ab\"cd", "ef"}},
      // Other backslashes stay, also at the end of the line.
      {"open ..\\libs\\abc x\\", {"open", "..\\libs\\abc", "x\\"}},
      {"\\\"start", {"\"start"}},
      {"\"\" x", {"", "x"}},
      {"\"\"", {""}},
      {"a \"\"", {"a", ""}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(splitArguments(c.line), c.words) << "line: " << c.line;
  }
}

TEST(SplitArguments, StopsAt257Words) {
  std::string line;
  for (int i = 0; i < 300; ++i) line += "w" + std::to_string(i) + " ";
  Words words = splitArguments(line);
  ASSERT_EQ(words.size(), 257u);
  EXPECT_EQ(words.back(), "w256");
}

TEST(SplitArguments, WordsHoldAtMost255Characters) {
  Words words = splitArguments("x " + std::string(400, 'a'));
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[1], std::string(255, 'a'));
}

}  // namespace
