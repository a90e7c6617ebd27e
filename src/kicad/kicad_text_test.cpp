#include "kicad/kicad_text.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "kicad/kicad_library.h"
#include "library/footprint.h"

namespace {

TEST(KicadText, MillimetresAreTheShortestTextOfTheNearestDouble) {
  const struct {
    double inches;
    const char* text;
  } cases[] = {
      {3200000 * NM_TO_INCH, "3.2"},  // the double product is 3.1999999999999997
      {1905000 * NM_TO_INCH, "1.905"},
      {0.04, "1.016"},
      {-0.03, "-0.762"},
      {-0.0, "0"},
      {1e-12, "0.0000000000254"},
      {100.0, "2540"},
  };
  for (const auto& c : cases) {
    const std::string text = kicad::millimetres(c.inches);
    EXPECT_EQ(text, c.text) << c.inches;
    EXPECT_EQ(text.find('e'), std::string::npos);
  }
  // Whatever the value, the text reads back to the same millimetre double.
  for (double inches : {0.1234567890123, 1.0 / 3, 7.695, 2.5e-7}) {
    const double mm = static_cast<double>(static_cast<long double>(inches) * 254 / 10);
    EXPECT_EQ(strtod(kicad::millimetres(inches).c_str(), nullptr), mm);
  }
}

TEST(KicadText, QuotedEscapesWhatTheReaderNeeds) {
  const struct {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"tab\there\x7f", "\"tab\\x09here\\x7f\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},             // UTF-8 stays
      {"caf\xe9", "\"caf\xc3\xa9\""},                 // Windows-1252 é
      {"\x80 \x9f \x81", "\"\xe2\x82\xac \xc5\xb8 \xc2\x81\""},  // € Ÿ and an undefined byte
      {"\xc3", "\"\xc3\x83\""},                       // a cut UTF-8 sequence is 1252
      {"\xed\xa0\x80", "\"\xc3\xad\xc2\xa0\xe2\x82\xac\""},  // a surrogate is no UTF-8
      // A text that is not UTF-8 as a whole is 1252 as a whole.
      {"\xce\xa9 \xb5", "\"\xc3\x8e\xc2\xa9 \xc2\xb5\""},
  };
  for (const auto& c : cases) EXPECT_EQ(kicad::quoted(c.text), c.quoted) << c.text;
}

TEST(KicadText, FileNamesLoseWhatKicadOrFileSystemsRefuse) {
  const struct {
    const char* name;
    const char* base;
  } cases[] = {
      {"SOIC-8", "SOIC-8"},
      {"A/B\\C:D*E?F\"G<H>I|J", "A_B_C_D_E_F_G_H_I_J"},
      {"caf\xe9\t", "caf__"},
      {".hidden", "_hidden"},
      {"..", "__"},
      {"dots. .", "dots___"},
      {"CON", "CON_"},
      {"nul.txt", "nul.txt_"},
      {"COM1", "COM1_"},
      {"COM10", "COM10"},
      {"CONSOLE", "CONSOLE"},
      {"", "_"},
  };
  for (const auto& c : cases) EXPECT_EQ(kicad::fileNameBase(c.name), c.base) << c.name;
}

TEST(KicadText, RepeatedFileNamesGetTheFirstFreeSuffix) {
  kicad::FileNamer namer;
  bool repeated = true;
  EXPECT_EQ(namer.next("R1", repeated), "R1");
  EXPECT_FALSE(repeated);
  EXPECT_EQ(namer.next("r1", repeated), "r1~2");  // letter case aside
  EXPECT_TRUE(repeated);
  EXPECT_EQ(namer.next("R1~3", repeated), "R1~3");
  EXPECT_FALSE(repeated);
  EXPECT_EQ(namer.next("R1", repeated), "R1~4");  // ~2 and ~3 are taken
  EXPECT_EQ(namer.next("A/B", repeated), "A_B");
  EXPECT_EQ(namer.next("A:B", repeated), "A_B~2");
  EXPECT_TRUE(repeated);
}

TEST(KicadText, LibraryFolderGetsItsExtension) {
  EXPECT_EQ(kicad::libraryFolder("lib"), "lib.pretty");
  EXPECT_EQ(kicad::libraryFolder("lib.pretty"), "lib.pretty");
  EXPECT_EQ(kicad::libraryFolder("a/lib/"), "a/lib.pretty");
  EXPECT_EQ(kicad::libraryFolder("lib.PRETTY"), "lib.PRETTY.pretty");
}

}  // namespace
