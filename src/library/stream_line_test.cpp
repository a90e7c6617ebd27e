#include "library/stream_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_support.h"

namespace {

std::vector<std::string> wholeLines(const std::string& text, NulBytes nul) {
  platform::File stream = test_support::textStream(text);
  std::vector<std::string> lines;
  std::string line;
  while (readStreamLine(stream.get(), line, 0, nul)) lines.push_back(line);
  return lines;
}

// Project files are copied line by line as they are; the other readers cut
// a line at a NUL byte. Both drop only the CR right before an LF.
TEST(ReadStreamLine, WholeLinesWithOrWithoutTheirNulBytes) {
  using Lines = std::vector<std::string>;
  const std::string text = std::string("a\0b\r\nc\r\rd\n", 10) + std::string(300, 'x') + "\ne\r";
  EXPECT_EQ(wholeLines(text, NulBytes::Keep),
            (Lines{std::string("a\0b", 3), "c\r\rd", std::string(300, 'x'), "e\r"}));
  EXPECT_EQ(wholeLines(text, NulBytes::CutLine),
            (Lines{"a", "c\r\rd", std::string(300, 'x'), "e\r"}));
  EXPECT_EQ(wholeLines("", NulBytes::Keep), Lines{});
  EXPECT_EQ(wholeLines("\n\n", NulBytes::Keep), (Lines{"", ""}));
}

}  // namespace
