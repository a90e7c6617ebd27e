/*
 * Checks the number, string and file-name text of the KiCad export, along with the library's
 * naming rules and its file map. Tables of input and expected text cover the conversions, with the
 * input streamed into the failure message. The naming checks feed one set of names in several
 * orders and expect the same file for each name, except among exact repeats. Nothing here touches
 * the disk.
 */
#include "kicad/kicad_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "kicad/kicad_library.h"
#include "library/footprint.h"

namespace {

// The inputs are inches, mostly built from nanometres with NM_TO_INCH, so the products carry the
// rounding noise that the conversion must remove. 80 inches are 2032000000 nm, which shows that
// only zeros after the decimal point are dropped.
TEST(KicadText, LengthsAreWholeNanometresWithAtMostSixDecimals) {
  const struct {
    double inches;
    const char* text;
  } cases[] = {
      {2540000 * NM_TO_INCH, "2.54"},  // the double product is 2.5399999999999996
      {-0.035, "-0.889"},              // 35 mil, not -0.8890000000000001
      {3200000 * NM_TO_INCH, "3.2"},
      {0.04, "1.016"},
      {-0.0, "0"},
      {1e-12, "0"},                    // below half a nanometre
      {0.6e-9 / 0.0254, "0.000001"},   // 0.6 nm is 1 nm
      {80.0, "2032"},
      {1.0 / 3, "8.466667"},
      {2147483647 * NM_TO_INCH, "2147.483647"},
      {-2147483647 * NM_TO_INCH, "-2147.483647"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kicad::millimetres(c.inches), c.text) << c.inches;
  }
  long long nm = 0;
  EXPECT_TRUE(kicad::toNanometres(-2147483647 * NM_TO_INCH, nm));
  EXPECT_EQ(nm, -2147483647LL);
  // The first two values lie one nanometre beyond either limit. The range is symmetric, so
  // -2147483648 is refused although a 32-bit integer could hold it.
  for (double bad : {2147483648 * NM_TO_INCH, -2147483648.0 * NM_TO_INCH, 1e13 / 1000,
                     std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    EXPECT_FALSE(kicad::toNanometres(bad, nm)) << bad;
  }
}

// The values reach two formats of decimal: 0.00005 takes the fixed one with sixteen decimals, the
// other nonzero values the one with ten significant digits. Negative zero returns early, before a
// sign could be printed.
TEST(KicadText, RatiosAndAnglesAsKicadWritesThem) {
  EXPECT_EQ(kicad::decimal(0.25), "0.25");
  EXPECT_EQ(kicad::decimal(1.0 / 6), "0.1666666667");
  EXPECT_EQ(kicad::decimal(1 - std::sqrt(0.5)), "0.2928932188");
  EXPECT_EQ(kicad::decimal(90), "90");
  EXPECT_EQ(kicad::decimal(-0.0), "0");
  EXPECT_EQ(kicad::decimal(0.00005), "0.00005");
}

// The expected strings spell out bytes, so they do not depend on the encoding of the source.
// Escaping works on the converted bytes: 0x81 becomes c2 81, and neither byte is in the escaped
// range.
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

// Several rows pin the order of the steps in fileNameBase. "dots. ." has its last three characters
// replaced one by one, and "Aux .x" gets its underscore before the blank. "COM10", "CONSOLE" and
// "x.CON" must stay as they are, because their part before the first dot is no device name.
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
      {"con.txt", "con_.txt"},  // Windows reserves the device part before the dot
      {"COM1.x", "COM1_.x"},
      {"COM1", "COM1_"},
      {"com0.a.b", "com0_.a.b"},
      {"LPT0", "LPT0_"},
      {"Aux .x", "Aux_ .x"},
      {"COM10", "COM10"},
      {"CONSOLE", "CONSOLE"},
      {"x.CON", "x.CON"},
      {"", "_"},
  };
  for (const auto& c : cases) EXPECT_EQ(kicad::fileNameBase(c.name), c.base) << c.name;
}

// Every name's file, whatever the order of the library.
TEST(KicadText, FileNamesDependOnTheNamesNotOnTheirOrder) {
  // No name repeats exactly, so each can be a key of the expected map. The list mixes clashes by
  // replaced characters, by letter case and by device name with names that clash with nothing.
  const std::vector<std::string> names = {"Pad_1", "Pad/1", "Pad:1", "R1", "r1", "A/B",
                                          "SOIC-8", "con.txt", "con_.txt", "x"};
  const std::map<std::string, std::string> expected = {
      {"Pad_1", "Pad_1"},                               // valid: keeps it
      {"Pad/1", "Pad_1" + kicad::hashSuffix("Pad/1")},  // changed and taken
      {"Pad:1", "Pad_1" + kicad::hashSuffix("Pad:1")},
      {"R1", "R1"},                                     // byte-wise first of R1, r1
      {"r1", "r1" + kicad::hashSuffix("r1")},
      {"A/B", "A_B"},                                   // changed, nothing else gives it
      {"SOIC-8", "SOIC-8"},
      {"con_.txt", "con_.txt"},
      {"con.txt", "con_.txt" + kicad::hashSuffix("con.txt")},
      {"x", "x"},
  };
  std::vector<std::string> order = names;
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 1) std::sort(order.begin(), order.end());
    // Sorting through reverse iterators leaves the list in descending order, so the three passes
    // see it as written, ascending and descending.
    if (pass == 2) std::sort(order.rbegin(), order.rend());
    const std::vector<std::string> bases = kicad::fileNameBases(order);
    // An ASSERT, since the loop below indexes bases by the positions of order.
    ASSERT_EQ(bases.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      EXPECT_EQ(bases[i], expected.at(order[i])) << order[i] << " pass " << pass;
    }
  }
  EXPECT_EQ(kicad::hashSuffix("Pad/1").size(), 9u);
  // A name that is its own suffixed form elsewhere keeps it; the other gets ~2.
  const std::string clash = "Pad_1" + kicad::hashSuffix("Pad/1");
  for (auto list : {std::vector<std::string>{"Pad/1", "Pad_1", clash},
                    std::vector<std::string>{clash, "Pad_1", "Pad/1"}}) {
    const std::vector<std::string> bases = kicad::fileNameBases(list);
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i] == "Pad/1") {
        EXPECT_EQ(bases[i], clash + "~2");
      } else if (list[i] == clash) {
        EXPECT_EQ(bases[i], clash);
      }
    }
  }
  // Exact repeats (a library's duplicate names) are told apart by order only.
  EXPECT_EQ(kicad::fileNameBases({"R1", "R1", "R1"}),
            (std::vector<std::string>{"R1", "R1" + kicad::hashSuffix("R1"),
                                      "R1" + kicad::hashSuffix("R1") + "~2"}));
}

TEST(KicadText, NameMapReadsBackOnlyPlainFootprintFiles) {
  const std::vector<kicad::MapEntry> entries = {{"A_B.kicad_mod", "\"A/B\""},
                                                {"R1.kicad_mod", "\"R1\""}};
  const std::string text = kicad::mapText(entries);
  // Of the appended lines only the last survives. The others fail in turn by leading dot,
  // separator, wrong extension, nothing before the extension, colon, missing tab and emptiness.
  // The last line ends in "\r\n", so its footprint name also shows that the carriage return is
  // dropped.
  std::vector<kicad::MapEntry> back = kicad::readMap(
      text + "../up.kicad_mod\t\"x\"\nsub/f.kicad_mod\t\"x\"\nnotes.txt\t\"x\"\n"
             ".kicad_mod\t\"x\"\nC:f.kicad_mod\t\"x\"\nno tab\n\nlast.kicad_mod\t\"L\"\r\n");
  // Stops the test here on a wrong count, before back is indexed.
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].fileName, "A_B.kicad_mod");
  EXPECT_EQ(back[0].footprintName, "\"A/B\"");
  EXPECT_EQ(back[1].fileName, "R1.kicad_mod");
  EXPECT_EQ(back[2].fileName, "last.kicad_mod");
  EXPECT_EQ(back[2].footprintName, "\"L\"");
}

// The extension is compared with letter case, so "lib.PRETTY" gets a second one. In "a/lib/" the
// separator must go first, or the extension would name a folder inside lib.
TEST(KicadText, LibraryFolderGetsItsExtension) {
  EXPECT_EQ(kicad::libraryFolder("lib"), "lib.pretty");
  EXPECT_EQ(kicad::libraryFolder("lib.pretty"), "lib.pretty");
  EXPECT_EQ(kicad::libraryFolder("a/lib/"), "a/lib.pretty");
  EXPECT_EQ(kicad::libraryFolder("lib.PRETTY"), "lib.PRETTY.pretty");
}

}  // namespace
