#include "library/line_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include <string>
#include <vector>

namespace {

struct Piece {
  std::string text;
  unsigned lineNumber;
  bool bareLineEnd;
};

std::vector<Piece> readAll(const std::string& text) {
  LineReader reader;
  loadLinesFromText(reader, text);
  std::vector<Piece> pieces;
  while (const char* line = readLine(reader)) {
    pieces.push_back({line, reader.lineNumber, isBareLineEnd(reader)});
  }
  return pieces;
}

std::vector<std::string> textsOf(const std::vector<Piece>& pieces) {
  std::vector<std::string> texts;
  for (const Piece& piece : pieces) texts.push_back(piece.text);
  return texts;
}

}  // namespace

TEST(ReadLine, LineEndsAndTheLimit) {
  const std::string a126(126, 'a'), a127(127, 'a'), a128(128, 'a');
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty file", "", {}},
      {"LF", "one\ntwo\n", {"one", "two"}},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"last line without a line end", "one\ntwo", {"one", "two"}},
      {"empty lines", "\n\r\n\n", {"", "", ""}},
      {"a lone CR is text", "a\rb\n", {"a\rb"}},
      {"126 characters", a126 + "\n", {a126}},
      {"127 characters: an empty line follows", a127 + "\n", {a127, ""}},
      {"127 characters and CR LF", a127 + "\r\n", {a127, ""}},
      {"126 characters and CR LF: the CR does not count", a126 + "\r\nx", {a126, "x"}},
      {"128 characters", a128 + "\n", {a127, "a"}},
      {"255 characters in CR LF", std::string(255, 'b') + "\r\n",
       {std::string(127, 'b'), std::string(127, 'b'), "b"}},
      {"254 characters", std::string(254, 'c') + "\n", {std::string(127, 'c'), std::string(127, 'c'), ""}},
  };
  for (const Case& c : cases) {
    std::vector<Piece> pieces = readAll(c.text);
    EXPECT_EQ(textsOf(pieces), c.lines) << c.what;
    for (size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(pieces[i].lineNumber, i + 1) << c.what;
  }
}

TEST(ReadLine, OnlyTheLineEndLeftByACutIsABareLineEnd) {
  std::vector<Piece> pieces = readAll(std::string(127, 'a') + "\n\n" + std::string(127, 'b') + "c\n");
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_FALSE(pieces[0].bareLineEnd);
  EXPECT_TRUE(pieces[1].bareLineEnd);
  EXPECT_FALSE(pieces[2].bareLineEnd) << "a real empty line";
  EXPECT_FALSE(pieces[3].bareLineEnd);
  EXPECT_FALSE(pieces[4].bareLineEnd) << "the rest of a cut line has text";
  EXPECT_EQ(pieces[4].text, "c");
}

TEST(ReadLine, PushBackReturnsTheLineAgainWithoutCounting) {
  LineReader reader;
  loadLinesFromText(reader, "one\ntwo\n");
  EXPECT_STREQ(readLine(reader), "one");
  pushBackLine(reader);
  EXPECT_STREQ(readLine(reader), "one");
  EXPECT_EQ(reader.lineNumber, 1u);
  EXPECT_STREQ(readLine(reader), "two");
  EXPECT_EQ(readLine(reader), nullptr);
  pushBackLine(reader);  // nothing to give back at the end of the file
  EXPECT_EQ(readLine(reader), nullptr);
  EXPECT_EQ(reader.lineNumber, 2u);
}

TEST(ReadLine, ReturnToMarkRestoresPositionAndLineNumber) {
  LineReader reader;
  loadLinesFromText(reader, "head\nc1\nc2\nrest\n");
  readLine(reader);
  LineMark mark = markLines(reader);
  readLine(reader);
  readLine(reader);
  readLine(reader);
  pushBackLine(reader);
  returnToMark(reader, mark);
  EXPECT_EQ(reader.lineNumber, 1u);
  EXPECT_STREQ(readLine(reader), "c1");
  EXPECT_EQ(reader.lineNumber, 2u);
}

namespace {

// The pieces of `text` read from a file, through the moving window.
std::vector<Piece> readAllFromFile(const std::string& text, size_t blockSize) {
  FILE* file = tmpfile();
  EXPECT_NE(file, nullptr);
  fwrite(text.data(), 1, text.size(), file);
  rewind(file);
  LineReader reader;
  reader.blockSize = blockSize;
  EXPECT_TRUE(loadLines(reader, file));
  std::vector<Piece> pieces;
  while (const char* line = readLine(reader)) {
    pieces.push_back({line, reader.lineNumber, isBareLineEnd(reader)});
  }
  EXPECT_FALSE(reader.readFailed);
  fclose(file);
  return pieces;
}

// Lines of every length from 0 to 300 in turn, LF and CR LF, so that line
// ends, cut lines and CR LF pairs fall on every side of a block boundary.
std::string manyLines(size_t bytes) {
  std::string text;
  for (unsigned i = 0; text.size() < bytes; ++i) {
    text.append(i % 301, static_cast<char>('a' + i % 26));
    text += i % 3 == 0 ? "\r\n" : "\n";
  }
  return text;
}

}  // namespace

// Blocks of every size from the smallest the reader takes (a piece, CR and
// LF) up, and the size it uses.
TEST(ReadLine, AFileReadsAsTheSameTextHeldWhole) {
  const std::string text = manyLines(3 * 1024 * 1024);
  const std::vector<Piece> whole = readAll(text);
  for (size_t blockSize : {size_t{1}, size_t{129}, size_t{130}, size_t{200}, size_t{4099},
                           LINE_READER_BLOCK}) {
    std::vector<Piece> fromFile = readAllFromFile(text, blockSize);
    ASSERT_EQ(fromFile.size(), whole.size()) << "block " << blockSize;
    for (size_t i = 0; i < whole.size(); ++i) {
      ASSERT_EQ(fromFile[i].text, whole[i].text) << "piece " << i << ", block " << blockSize;
      ASSERT_EQ(fromFile[i].lineNumber, whole[i].lineNumber) << "piece " << i << ", block " << blockSize;
      ASSERT_EQ(fromFile[i].bareLineEnd, whole[i].bareLineEnd) << "piece " << i << ", block " << blockSize;
    }
  }
}

// A mark keeps every line after it in the window, however far the reading
// goes before it returns: both passes read the same lines.
TEST(ReadLine, AMarkHoldsTheWindowAcrossBlocks) {
  const std::string text = "head\n" + manyLines(2 * 1024 * 1024) + "tail\n";
  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  fwrite(text.data(), 1, text.size(), file);
  rewind(file);
  LineReader reader;
  reader.blockSize = 1000;
  ASSERT_TRUE(loadLines(reader, file));
  EXPECT_STREQ(readLine(reader), "head");
  LineMark mark = markLines(reader);
  std::vector<std::string> first, second;
  while (const char* line = readLine(reader)) first.push_back(line);
  returnToMark(reader, mark);
  EXPECT_EQ(reader.lineNumber, 1u);
  while (const char* line = readLine(reader)) second.push_back(line);
  EXPECT_EQ(second, first);
  EXPECT_EQ(first.back(), "tail");
  fclose(file);
}

#ifdef __GLIBC__
namespace {

// A stream that gives `left` bytes of "line\n" and then fails.
ssize_t readThenFail(void* cookie, char* buffer, size_t size) {
  size_t& left = *static_cast<size_t*>(cookie);
  if (left == 0) {
    errno = EIO;
    return -1;
  }
  size_t given = size < left ? size : left;
  for (size_t i = 0; i < given; ++i) buffer[i] = "line\n"[(1000 - left + i) % 5];
  left -= given;
  return static_cast<ssize_t>(given);
}

}  // namespace

// A read error after the first blocks ends the lines there and says so; the
// reader does not take it for the end of the file.
TEST(ReadLine, AReadErrorEndsTheLinesAndIsKept) {
  size_t left = 1000;
  cookie_io_functions_t functions{readThenFail, nullptr, nullptr, nullptr};
  FILE* stream = fopencookie(&left, "r", functions);
  ASSERT_NE(stream, nullptr);
  setvbuf(stream, nullptr, _IONBF, 0);
  LineReader reader;
  reader.blockSize = 300;
  ASSERT_TRUE(loadLines(reader, stream));
  unsigned lines = 0;
  while (const char* line = readLine(reader)) {
    EXPECT_STREQ(line, "line");
    ++lines;
  }
  EXPECT_EQ(lines, 200u);
  EXPECT_TRUE(reader.readFailed);
  fclose(stream);
}
#endif

TEST(ReadQuoted, Table) {
  struct Case {
    const char* text;
    size_t size;
    int result;
    const char* copy;
  } cases[] = {
      {"name: \"SO8\" x", 128, 3, "SO8"},
      {"\"\"", 128, 0, ""},
      {"a \"open to the end", 128, -1, "open to the end"},
      {"\"abcdef\"", 4, 3, "abc"},   // stopped at the size limit
      {"\"abc\"", 4, 3, "abc"},
      {"x \"first\" \"second\"", 128, 5, "first"},
  };
  for (const Case& c : cases) {
    std::string copy = "old";
    EXPECT_EQ(readQuoted(copy, c.text, c.size), c.result) << c.text;
    EXPECT_EQ(copy, c.copy) << c.text;
  }
  std::string untouched = "old";
  EXPECT_EQ(readQuoted(untouched, "no quote", 128), -1);
  EXPECT_EQ(untouched, "old");
}
