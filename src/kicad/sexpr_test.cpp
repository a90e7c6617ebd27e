/*
 * Checks the reader through its public calls: how text becomes nodes, which message and line each
 * kind of damaged input gives, where the limits take hold, and which spellings count as numbers.
 */
#include "kicad/sexpr.h"

#include <gtest/gtest.h>

#include <string>

namespace kicad {
namespace {

TEST(Sexpr, ReadsListsAtomsAndStringsWithTheirEscapes) {
  SexprDocument doc;
  std::string error;
  // After the compiler has resolved its own escapes, the reader still sees \", \\, \x41 and \n in
  // the descr string and must decode them itself.
  ASSERT_TRUE(doc.parse("(footprint \"R 1\" (at -1.5 2)\n (descr \"a \\\"q\\\" \\\\ \\x41\\n\"))",
                        error))
      << error;
  const SexprNode root = doc.root();
  EXPECT_EQ(root.head(), "footprint");
  ASSERT_EQ(root.size(), 4u);
  EXPECT_TRUE(root[1].isString());
  EXPECT_EQ(root[1].text(), "R 1");
  const SexprNode at = root.find("at");
  EXPECT_TRUE(at[1].isAtom());
  EXPECT_EQ(at[1].text(), "-1.5");
  EXPECT_EQ(root.find("descr")[1].text(), "a \"q\" \\ A\n");
  EXPECT_EQ(root.find("descr").line(), 2u);
  EXPECT_FALSE(root[4].valid());
  EXPECT_FALSE(root.find("none").valid());
  // Indexing an invalid node gives another invalid node with empty text, so lookups can be chained
  // without a check at each step.
  EXPECT_EQ(root.find("none")[1].text(), "");
}

TEST(Sexpr, RefusesDamagedInputWithAMessage) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  } cases[] = {
      {"unclosed list", "(a (b c)", "a list without its closing parenthesis at line 1"},
      {"stray close", "(a))", "text after the closing parenthesis at line 1"},
      {"unclosed string", "(a\n \"b)", "a string without its closing quote at line 2"},
      {"no list", "  \n", "the file holds no list at line 2"},
      {"atom first", "a (b)", "the file does not begin with a list at line 1"},
      {"two lists", "(a) (b)", "text after the closing parenthesis at line 1"},
      {"too deep", std::string(65, '(') + std::string(65, ')'), "lists nested too deeply at line 1"},
  };
  for (const Case& c : cases) {
    SexprDocument doc;
    std::string error;
    EXPECT_FALSE(doc.parse(c.text, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_FALSE(doc.root().valid()) << c.name;
  }
}

TEST(Sexpr, KeepsToItsLimits) {
  SexprLimits limits;
  limits.maxDepth = 3;
  limits.maxNodes = 6;  // (a (b (c))) is three lists and three atoms
  limits.maxBytes = 32;
  SexprDocument doc;
  std::string error;
  EXPECT_TRUE(doc.parse("(a (b (c)))", error, limits)) << error;
  // The fourth parenthesis meets three open lists. Six nodes exist by then too, but the depth is
  // checked first.
  EXPECT_FALSE(doc.parse("(a (b (c (d))))", error, limits));
  // One list and six atoms make seven items against a limit of six.
  EXPECT_FALSE(doc.parse("(a b c d e f)", error, limits));
  EXPECT_EQ(error, "too many items at line 1");
  // The text is 3 + 40 + 1 = 44 bytes, over the limit of 32, which the message rounds down to 0
  // MB.
  EXPECT_FALSE(doc.parse("(a " + std::string(40, 'x') + ")", error, limits));
  EXPECT_EQ(error, "the file is larger than 0 MB");
}

TEST(Sexpr, ReadsNumbersAsKiCadWritesThem) {
  struct Case {
    const char* text;
    bool reads;
    double value;
  } cases[] = {{"1.5", true, 1.5},   {"-0.825", true, -0.825}, {"+2", true, 2},
               {".5", true, 0.5},    {"3.", true, 3},          {"1e-3", true, 0.001},
               {"", false, 0},       {"-", false, 0},          {"1.2.3", false, 0},
               {"0x10", false, 0},   {"nan", false, 0},        {"inf", false, 0},
               {"1e999", false, 0},  {"1e", false, 0},         {"12abc", false, 0}};
  for (const Case& c : cases) {
    // A start value that no row expects, so a call that returns true without storing a result
    // fails the comparison.
    double value = -99;
    EXPECT_EQ(readNumber(c.text, value), c.reads) << c.text;
    if (c.reads) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace kicad
