/*
 * Runs the Plot and View commands on small libraries built in memory, then checks the console text
 * and the files left in a scratch directory. The fixture owns the session; a test adds footprints,
 * runs a command through a helper that returns what it printed, and reads the files back. Failures
 * are made with directories or devices under a layer's name, or with write faults set around one
 * command. Several tests plant earlier files first, because a failed plot or view must leave those
 * untouched. Expected texts are spelled out in full, so a changed message or order of lines shows
 * here.
 */
#include "plot/plot_command.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <regex>

#include "library/console.h"
#include "testing/test_support.h"

namespace {

using test_support::fileText;

// A library session whose files go to a fresh directory.
struct PlotFixture : ::testing::Test {
  // Declared before dir, since members are initialised in order and dir is built from its path.
  test_support::ScratchDirectory scratch{"plot", test_support::ScratchDirectory::Stay};
  // Ends with a slash because file names are appended to it directly, here and as the session's
  // library directory.
  std::string dir = scratch.path() + "/";
  Session session;

  // A failed ASSERT in SetUp keeps the test body from running, so no command is run without its
  // directory.
  void SetUp() override {
    ASSERT_TRUE(scratch.ready());
    session.libraryDirectory = dir;
    session.libraryFileName = "parts.fpl";
  }

  // Adds a footprint with one round 0.05 inch top pad on a pin named "1"; a plot of it makes a Top
  // and a Silk file. A nonzero error count makes the commands skip it. The library holds
  // footprints through pointers, so the returned reference survives later calls to add, until the
  // footprints are cleared.
  Footprint& add(const std::string& name, uint32_t errors = 0) {
    auto fp = std::make_unique<Footprint>();
    fp->name = name;
    fp->errorCount = errors;
    // Left, bottom, right, top: a cell body 0.1 wide and 0.04 high around the origin, where the
    // pin lies unless a test moves it.
    double rect[4] = {-0.05, -0.02, 0.05, 0.02};
    std::copy(rect, rect + 4, fp->selRect);
    Pin pin;
    pin.name = "1";
    pin.pads.slot(SLOT_TOP_PAD).shape = SHAPE_ROUND;
    pin.pads.slot(SLOT_TOP_PAD).width = 0.05;
    fp->pins.push_back(pin);
    session.openLibrary.footprints.push_back(std::move(fp));
    return *session.openLibrary.footprints.back();
  }

  // Calls plotCommand, not plotCommandLine, so the words start after the command word and no "*"
  // is appended: a test that wants everything must pass "*" itself.
  std::string plot(const Words& words) {
    return test_support::captured([&] { plotCommand(session, words); });
  }

  // Hidden names included: no temporary file may stay behind.
  std::vector<std::string> files() const { return test_support::fileNames(dir); }

  // The line printed for a layer file that was made. The name is padded to 16 characters, which
  // matters only when the whole path is shorter than that.
  std::string created(const char* layer) const {
    char line[512];
    snprintf(line, sizeof line, "  %-16s created\n", (dir + "parts_" + layer + ".gbr").c_str());
    return line;
  }
};

// Must match the text in readSwitches letter for letter.
const char* const HELP =
    "\n Plot [switches] pname [pname] [pname] ...\n\n   switches:\n"
    "     /D        Allow duplicate plots\n     /H or /?  Help\n"
    "     /Wn.nnn   Set plot Width to n.nnn inches (default = 8.0)\n";



// Help makes readSwitches return an index past the last word, and runPlot leaves on that before it
// opens a file. Only the character after the slash is looked at, so "/Hxyz" is help too.
TEST_F(PlotFixture, HelpEndsTheCommandBeforeAnythingIsPlotted) {
  add("A1");
  for (const char* help : {"/H", "/h", "/?", "/Hxyz"}) {
    EXPECT_EQ(plot({help, "A*"}), HELP) << help;
  }
  // Switches act one by one from the left, so the message of "/D" is out before the help ends the
  // command.
  EXPECT_EQ(plot({"/D", "/?", "*"}), std::string("    Duplicate plots enabled\n") + HELP);
  EXPECT_TRUE(files().empty());
}

// A width is taken only when it parses, is above zero and is finite. "/W0.0004" passes and prints
// as 0.000 with its three decimals; "/Winf" parses but is not finite, and "/Wnan" fails the
// comparison with zero. These and the other bad widths are dropped without a message, while an
// unknown letter or a bare "/" is named as ignored.
TEST_F(PlotFixture, SwitchMessages) {
  struct Case {
    const char* word;
    const char* printed;
  } cases[] = {
      {"/W6", "    Width = 6.000 In\n"},
      {"/w8.5", "    Width = 8.500 In\n"},
      {"/W0.0004", "    Width = 0.000 In\n"},
      {"/W", ""},
      {"/Wx", ""},
      {"/W0", ""},
      {"/W-2", ""},
      {"/Winf", ""},
      {"/Wnan", ""},
      {"/D", "    Duplicate plots enabled\n"},
      {"/d", "    Duplicate plots enabled\n"},
      {"/Q", "    /Q ignored\n"},
      {"/", "    / ignored\n"},
  };
  for (const Case& c : cases) {
    // An empty library: the switch line, then nothing to plot.
    EXPECT_EQ(plot({c.word, "*"}), std::string(c.printed) + "\n  Nothing to plot...") << c.word;
  }
  EXPECT_TRUE(files().empty());
}

// Patterns are the outer loop and footprints the inner one, so a footprint is reported once for
// each pattern that matches it, in library order within the pattern. A1 is drawn for "A1" and is a
// duplicate when "A*" finds it again.
TEST_F(PlotFixture, SecondPassNamesEveryMatch) {
  add("A1");
  add("A2");
  add("B1", 1);
  add("B2");
  // Copies, not pointers, so that a change made by plotting would show in the comparison at the
  // end.
  std::vector<Footprint> before;
  for (const auto& fp : session.openLibrary.footprints) before.push_back(*fp);
  // The created lines come in layer order, then the blank line that runPlot prints before it
  // draws.
  std::string header = created("Top") + created("Silk") + "\n";
  EXPECT_EQ(plot({"A1", "A*", "B*"}), header +
                                          "  A1                   plotted\n"
                                          "  A1                   -- dup skipped --\n"
                                          "  A2                   plotted\n"
                                          "  B1                   -- has data errors, skipped --\n"
                                          "  B2                   plotted\n");
  // With duplicates allowed the count goes on across patterns: the first copy of A1 has no number,
  // the one from "A*" is (2) and the one from the last "A1" is (3).
  EXPECT_EQ(plot({"/D", "A1", "A*", "A1"}), "    Duplicate plots enabled\n" + header +
                                               "  A1                   plotted\n"
                                               "  A1                   plotted (2)\n"
                                               "  A2                   plotted\n"
                                               "  A1                   plotted (3)\n");
  // A later "/D" is a pattern, not a switch.
  EXPECT_EQ(plot({"A1", "/D", "*"}), header +
                                         "  A1                   plotted\n"
                                         "  A1                   -- dup skipped --\n"
                                         "  A2                   plotted\n"
                                         "  B1                   -- has data errors, skipped --\n"
                                         "  B2                   plotted\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"parts_Silk.gbr", "parts_Top.gbr"}));
  // Plotting leaves the footprints as they were.
  ASSERT_EQ(session.openLibrary.count(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    test_support::expectSameFootprint(*session.openLibrary.footprints[i], before[i]);
  }
}

// A1 matches but has data errors, which this path passes over silently; B1 matches neither
// pattern. With no words at all the pattern loops do not run, which ends in the same message.
TEST_F(PlotFixture, NothingSelectedCreatesNoFile) {
  add("A1", 1);
  add("B1");
  EXPECT_EQ(plot({"A*", "C*"}), "\n  Nothing to plot...");
  EXPECT_EQ(plot({}), "\n  Nothing to plot...");
  EXPECT_TRUE(files().empty());
}

// A file is made only for a layer that got an aperture. T1 needs Inner and Holes for its inner pad
// and hole, S1 needs Bottom and BSilk for its bottom pad, and plotting both gives all six.
TEST_F(PlotFixture, LayerFilesFollowWhatThePinsNeed) {
  Footprint& smt = add("S1");
  smt.pins[0].pads.slot(SLOT_BOTTOM_PAD).shape = SHAPE_RECT;  // named mirrored on BSilk
  smt.pins[0].pads.slot(SLOT_BOTTOM_PAD).width = 0.05;
  Footprint& th = add("T1");
  th.pins[0].holeDiameter = 0.035;
  th.pins[0].pads.slot(SLOT_INNER_PAD).shape = SHAPE_ROUND;
  th.pins[0].pads.slot(SLOT_INNER_PAD).width = 0.05;

  EXPECT_EQ(plot({"T1"}), created("Top") + created("Inner") + created("Silk") + created("Holes") +
                             "\n  T1                   plotted\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"parts_Holes.gbr", "parts_Inner.gbr",
                                                "parts_Silk.gbr", "parts_Top.gbr"}));
  std::string console = plot({"*"});
  EXPECT_EQ(console, created("Top") + created("Inner") + created("Bottom") + created("Silk") +
                         created("BSilk") + created("Holes") + "\n" +
                         "  S1                   plotted\n  T1                   plotted\n");
  // An opening G04 comment and a closing M02 frame every layer file; the M02 is written by
  // closeLayerFiles.
  for (const std::string& name : files()) {
    std::string text = fileText(dir + name);
    EXPECT_EQ(text.compare(0, 4, "G04 "), 0) << name;
    ASSERT_GE(text.size(), 5u) << name;
    EXPECT_EQ(text.substr(text.size() - 5), "M02*\n") << name;
  }
}

// D-codes 10 to 999 give 990 apertures for a layer. The test fills Top exactly to that limit, then
// goes one over it.
TEST_F(PlotFixture, MoreThan990AperturesInALayerRefuseThePlot) {
  Footprint& fp = add("BIG");
  // The label pen and 989 pad sizes fill Top to 990: still plotted.
  fp.pins.resize(989);
  // Widths run from 0.01 to 0.1088 in steps of 0.0001, so no two pads share an aperture.
  for (size_t i = 0; i < fp.pins.size(); ++i) {
    fp.pins[i].pads.slot(SLOT_TOP_PAD).shape = SHAPE_ROUND;
    fp.pins[i].pads.slot(SLOT_TOP_PAD).width = 0.01 + 0.0001 * i;
  }
  std::string console = plot({"*"});
  EXPECT_NE(console.find("BIG                  plotted\n"), std::string::npos) << console;
  // The 990th aperture takes the last code, 999.
  EXPECT_NE(fileText(dir + "parts_Top.gbr").find("%ADD999C,"), std::string::npos);
  // Cleared so that the check for an empty directory below proves that the refused plot made no
  // file.
  std::system(("rm -f '" + dir + "'*.gbr").c_str());

  // The copied pad alone would reuse an existing aperture; its width of 0.5 differs from all the
  // others and makes the 991st.
  fp.pins.push_back(fp.pins.back());
  fp.pins.back().pads.slot(SLOT_TOP_PAD).width = 0.5;
  EXPECT_EQ(plot({"*"}), "\n  Too many apertures in layer Top (991, at most 990), plot refused\n");
  EXPECT_TRUE(files().empty());
}

// A directory under the Top file's name makes its creation fail while Silk can still be made. The
// files that were opened get their headers and their end and go in place, since closeLayerFiles
// judges only layers that it found open.
TEST_F(PlotFixture, UncreatableFileAbortsThePlotAndClosesTheOthers) {
  add("A1");
  ASSERT_EQ(mkdir((dir + "parts_Top.gbr").c_str(), 0755), 0);
  char unable[512];
  snprintf(unable, sizeof unable, "\nUnable to create %s !\n", (dir + "parts_Top.gbr").c_str());
  EXPECT_EQ(plot({"*"}), unable + created("Silk") + "Plot aborted\n");
  std::string silk = fileText(dir + "parts_Silk.gbr");
  // Header and definitions, then the end, and nothing drawn between.
  EXPECT_NE(silk.find("%ADD11C,0.00750*%\nG01*\nM02*\n"), std::string::npos) << silk;
  EXPECT_EQ(silk.find("D01*"), std::string::npos);
}

TEST_F(PlotFixture, CoordinateFormatHoldsTheFarthestCoordinateOfThePlot) {
  struct Case {
    double pinX;
    const char* format;  // in every layer file
    const char* farthest;
  };
  // The pin lies outside its footprint's cell; the cell starts at 0.05.
  const Case cases[] = {
      {0.0, "%FSLAX26Y26*%", "X100000"},
      {99.94, "%FSLAX26Y26*%", "X99990000Y"},
      {149.95, "%FSLAX36Y36*%", "X150000000Y"},
      {-149.95, "%FSLAX36Y36*%", "X-149900000Y"},
      // Beyond the 32-bit range the coordinate is clamped, and the format
      // holds the clamped value.
      {5000.0, "%FSLAX46Y46*%", "X2147483647Y"},
  };
  for (const Case& c : cases) {
    // Starts each case with a fresh library; the layer files of the case before are simply
    // replaced.
    session.openLibrary.footprints.clear();
    add("A1").pins[0].x = c.pinX;
    add("B1");
    EXPECT_EQ(plot({"*"}), created("Top") + created("Silk") +
                               "\n  A1                   plotted\n  B1                   plotted\n")
        << c.pinX;
    for (const char* layer : {"Top", "Silk"}) {
      std::string text = fileText(dir + "parts_" + layer + ".gbr");
      // The units line must begin exactly where the expected format ends, so a format written
      // again at the wrong place or with another length fails here.
      EXPECT_EQ(text.find("\n%MOIN*%\n"), text.find(c.format) + strlen(c.format))
          << c.pinX << " " << layer << "\n" << text;
    }
    EXPECT_NE(fileText(dir + "parts_Top.gbr").find(c.farthest), std::string::npos) << c.pinX;
  }
}

// The farthest coordinate of any layer sets the format of every layer file,
// also of an aborted plot, whose files hold no drawing.
TEST_F(PlotFixture, EveryLayerFileHoldsTheFormatOfTheFarthestLayer) {
  // Only the Bottom layer reaches beyond 100 inches: an unnamed pad far out
  // on the bottom side.
  Pin far;
  // The pin has no name and no top pad, so nothing on Top or Silk is drawn far out for it.
  far.x = 149.95;
  far.pads.slot(SLOT_BOTTOM_PAD).shape = SHAPE_RECT;
  far.pads.slot(SLOT_BOTTOM_PAD).width = 0.05;
  add("A1").pins.push_back(far);
  add("B1");
  plot({"*"});
  const std::vector<std::string> names = files();
  ASSERT_EQ(names, (std::vector<std::string>{"parts_BSilk.gbr", "parts_Bottom.gbr",
                                             "parts_Silk.gbr", "parts_Top.gbr"}));
  // Nine digits of millionths mean 100 inches or more: the pad's 150 inches are written as
  // 150000000.
  const std::regex farCoordinate("[XY]-?[0-9]{9}");
  for (const std::string& name : names) {
    const std::string text = fileText(dir + name);
    EXPECT_NE(text.find("\n%FSLAX36Y36*%\n%MOIN*%\n"), std::string::npos) << name << "\n" << text;
    // Only Bottom holds such a coordinate, yet each file has the wider format, because the reach
    // is taken over all layers.
    EXPECT_EQ(std::regex_search(text, farCoordinate), name == "parts_Bottom.gbr") << name;
  }

  // The files of the first plot must go first, or mkdir could not take the name of the Top file.
  std::system(("rm -f '" + dir + "'*.gbr").c_str());
  ASSERT_EQ(mkdir((dir + "parts_Top.gbr").c_str(), 0755), 0);
  // With a layer file that could not be created, nothing is drawn into the others. Their format
  // then comes from the dry run in settleCoordinateFormat, not from the coordinates written.
  EXPECT_NE(plot({"*"}).find("Plot aborted\n"), std::string::npos);
  for (const char* name : {"parts_BSilk.gbr", "parts_Bottom.gbr", "parts_Silk.gbr"}) {
    const std::string text = fileText(dir + name);
    EXPECT_NE(text.find("\n%FSLAX36Y36*%\n"), std::string::npos) << name << "\n" << text;
    // No draw, move or flash code (D01 to D03) may occur; aperture codes start at D10 and do not
    // match.
    EXPECT_EQ(text.find("D0"), std::string::npos) << name;
  }
}

// The format of a plot reaching 100 inches or more is written again as a
// file is closed; that write can fail like any other.
TEST_F(PlotFixture, AFailedRewriteOfTheFormatIsALostWrite) {
  add("A1").pins[0].x = 149.95;
  plot({"*"});
  // The sizes come from a whole plot. Rewriting the format replaces as many characters as it
  // writes, so it adds to the bytes written but not to the size of the file.
  const size_t topSize = fileText(dir + "parts_Top.gbr").size();
  const size_t silkSize = fileText(dir + "parts_Silk.gbr").size();
  const size_t format = strlen("%FSLAX36Y36*%");
  test_support::writeFile(dir + "parts_Top.gbr", "earlier top");
  test_support::writeFile(dir + "parts_Silk.gbr", "earlier silk");
  // At its file's size a limit lets the drawing through and stops the
  // rewrite; the format's length more lets everything through.
  for (size_t limit : {topSize, silkSize, std::max(topSize, silkSize) + format}) {
    platform::WriteFaults faults;
    faults.failWritesAfter = static_cast<long long>(limit);
    platform::setWriteFaults(faults);
    const std::string console = plot({"*"});
    // Faults are lifted before the checks, so they cover the command alone.
    platform::setWriteFaults({});
    if (limit > std::max(topSize, silkSize)) {
      EXPECT_EQ(console.find("Unable to write"), std::string::npos) << console;
      EXPECT_NE(fileText(dir + "parts_Top.gbr").find("\n%FSLAX36Y36*%\n"), std::string::npos);
      EXPECT_EQ(fileText(dir + "parts_Silk.gbr").size(), silkSize);
    } else {
      EXPECT_NE(console.find("Unable to write"), std::string::npos) << limit << console;
      EXPECT_EQ(fileText(dir + "parts_Top.gbr"), "earlier top") << limit;
      EXPECT_EQ(fileText(dir + "parts_Silk.gbr"), "earlier silk") << limit;
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"parts_Silk.gbr", "parts_Top.gbr"})) << limit;
  }
}

TEST_F(PlotFixture, LostWritesAreReportedAndReplaceNoLayerFile) {
  add("A1");
  // Every write to this file fails with "no space left": a device is
  // written in place, and the report comes when it is closed.
  ASSERT_EQ(symlink("/dev/full", (dir + "parts_Silk.gbr").c_str()), 0);
  test_support::writeFile(dir + "parts_Top.gbr", "earlier plot");
  char unable[512];
  snprintf(unable, sizeof unable, "\nUnable to write %s !\n", (dir + "parts_Silk.gbr").c_str());
  // Drawing does not look at its writes, so A1 is still reported as plotted and the loss comes out
  // at closing. Only the lost layer is named; Top is dropped without a message.
  EXPECT_EQ(plot({"*"}), created("Top") + created("Silk") + "\n  A1                   plotted\n" + unable);
  // The Top layer was written whole, but a plot with a lost layer is no plot.
  EXPECT_EQ(fileText(dir + "parts_Top.gbr"), "earlier plot");
  EXPECT_EQ(files(), (std::vector<std::string>{"parts_Silk.gbr", "parts_Top.gbr"}));
}

// Tries each possible break: whichever byte is the first to be lost, the earlier files must stay
// and no temporary file may remain.
TEST_F(PlotFixture, AWriteFailingAtAnyByteLeavesTheEarlierPlot) {
  add("A1");
  plot({"*"});
  const std::string top = fileText(dir + "parts_Top.gbr");
  const std::string silk = fileText(dir + "parts_Silk.gbr");
  ASSERT_FALSE(top.empty());
  ASSERT_FALSE(silk.empty());
  test_support::writeFile(dir + "parts_Top.gbr", "earlier top");
  test_support::writeFile(dir + "parts_Silk.gbr", "earlier silk");
  // Each layer file is written through a stream of its own, so one limit
  // lands in the Top file and in the Silk file alike.
  const long long longest = static_cast<long long>(std::max(top.size(), silk.size()));
  // Stops one short of the longer file's size, since at the full size both files would be written
  // whole. This plot stays below 100 inches, so no rewrite of the format adds bytes.
  for (long long n = 0; n < longest; ++n) {
    platform::WriteFaults faults;
    faults.failWritesAfter = n;
    platform::setWriteFaults(faults);
    std::string console = plot({"*"});
    platform::setWriteFaults({});
    // ASSERT, so that a fault ends the loop at the first bad limit instead of repeating itself for
    // each later one.
    ASSERT_NE(console.find("Unable to write"), std::string::npos) << n;
    ASSERT_EQ(fileText(dir + "parts_Top.gbr"), "earlier top") << n;
    ASSERT_EQ(fileText(dir + "parts_Silk.gbr"), "earlier silk") << n;
    ASSERT_EQ(files(), (std::vector<std::string>{"parts_Silk.gbr", "parts_Top.gbr"})) << n;
  }
  // These two strike after the last byte was written, which no byte limit can reach.
  for (const char* fault : {"sync", "rename"}) {
    SCOPED_TRACE(fault);
    platform::WriteFaults faults;
    faults.failSync = std::string(fault) == "sync";
    faults.failRename = std::string(fault) == "rename";
    platform::setWriteFaults(faults);
    std::string console = plot({"*"});
    platform::setWriteFaults({});
    EXPECT_NE(console.find("Unable to write"), std::string::npos);
    EXPECT_EQ(fileText(dir + "parts_Top.gbr"), "earlier top");
    EXPECT_EQ(fileText(dir + "parts_Silk.gbr"), "earlier silk");
    EXPECT_EQ(files(), (std::vector<std::string>{"parts_Silk.gbr", "parts_Top.gbr"}));
  }
  // The same plot works again once the faults are lifted.
  plot({"*"});
  EXPECT_EQ(fileText(dir + "parts_Top.gbr").size(), top.size());
  EXPECT_EQ(fileText(dir + "parts_Silk.gbr").size(), silk.size());
}

TEST_F(PlotFixture, UnwritableDirectoryReportsEveryLayer) {
  add("A1");
  // With no directory each layer fails by itself, and the command goes on to name the next one.
  // Since there were failures, the end is "Plot aborted" and not "Nothing to plot".
  session.libraryDirectory = dir + "missing/";
  char expected[1024];
  snprintf(expected, sizeof expected, "\nUnable to create %s !\n\nUnable to create %s !\nPlot aborted\n",
           (dir + "missing/parts_Top.gbr").c_str(), (dir + "missing/parts_Silk.gbr").c_str());
  EXPECT_EQ(plot({"*"}), expected);
}

TEST(PlotMaskText, JoinsEveryWordAndIsCutAt255Characters) {
  EXPECT_EQ(buildPlotMaskText({"*"}), "Plot Mask = *");
  EXPECT_EQ(buildPlotMaskText({"/D", "/W6", "SO*", "R?"}), "Plot Mask = /D, /W6, SO*, R?");
  EXPECT_EQ(buildPlotMaskText({}), "Plot Mask = ");
  // The opening "Plot Mask = " has 12 characters, so 243 more reach 255 exactly and nothing is
  // cut.
  std::string exact = buildPlotMaskText({std::string(243, 'x')});
  EXPECT_EQ(exact.size(), 255u);
  Words many(200, std::string(120, 'y'));
  std::string cut = buildPlotMaskText(many);
  EXPECT_EQ(cut.size(), MAX_MASK_TEXT_LENGTH);
  EXPECT_EQ(cut.substr(0, 14), "Plot Mask = yy");
  // The first word fills positions 12 to 131, so the separator sits at 132 and 133 and the second
  // word starts at 134.
  EXPECT_EQ(cut.substr(131, 4), "y, y");
}

// View: the same selection as Plot, one picture, and no Gerber file touched.
struct ViewFixture : PlotFixture {
  std::string view(const Words& words) {
    return test_support::captured([&] { viewCommand(session, words); });
  }
  std::string svg() const { return dir + "parts.svg"; }
  // The line for a page in place; it names the folder of drawings, not the files in it.
  std::string pageLine() const {
    return "  " + dir + "parts.html written, the page to browse them (its drawings in " + dir +
           "parts_view)\n";
  }
};

TEST_F(ViewFixture, DrawsWhatPlotSelectsAndLeavesTheLayerFilesAlone) {
  add("A1");
  add("B&<2>", 1);  // data errors: skipped as Plot skips it
  add("A2").description = "two \"pads\" & more";
  test_support::writeFile(dir + "parts_Top.gbr", "earlier plot");
  // The copies of A1 are numbered as Plot numbers them, and the count in the picture's line
  // includes them: three drawn from two footprints.
  EXPECT_EQ(view({"/D", "A*", "A1"}),
            "    Duplicate plots enabled\n\n  A1                   plotted\n"
            "  A2                   plotted\n  A1                   plotted (2)\n  " +
                svg() + " written, 3 footprints drawn\n" + pageLine());
  EXPECT_EQ(fileText(dir + "parts_Top.gbr"), "earlier plot");
  EXPECT_EQ(files(), (std::vector<std::string>{"parts.html", "parts.svg", "parts_Top.gbr",
                                               "parts_view"}));
  // The page: every name as text, the details as JSON safe in a script
  // element, the drawings in the folder with each pin's name and place.
  const std::string page = fileText(dir + "parts.html");
  // The numbers are the order of drawing, from 0, so the second A1 has an entry of its own after
  // A2.
  EXPECT_NE(page.find("<div data-i=\"0\">A1</div>\n<div data-i=\"1\">A2</div>\n"
                      "<div data-i=\"2\">A1 (2)</div>\n"),
            std::string::npos);
  EXPECT_NE(page.find(",1,\"two \\\"pads\\\" \\u0026 more\",\""), std::string::npos);
  EXPECT_EQ(page.find("B&"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  const std::vector<std::string> drawingFiles = test_support::fileNames(dir + "parts_view");
  ASSERT_EQ(drawingFiles.size(), 1u);
  const std::string drawings = fileText(dir + "parts_view/" + drawingFiles[0]);
  EXPECT_EQ(drawings.substr(0, 23), "kestrinDrawings(0,[[0,\"");
  // The page names its files by the mark of its run.
  const std::string run = drawingFiles[0].substr(0, drawingFiles[0].find('-'));
  EXPECT_EQ(drawingFiles[0], run + "-0.js");
  EXPECT_NE(page.find("\"run\":\"" + run + "\""), std::string::npos);
  // The same circle that the picture holds as plain text, here inside a JSON string: its quotes
  // carry a backslash and ">" is written as an escape.
  EXPECT_NE(drawings.find(" r=\\\"0.025\\\"/\\u003e"), std::string::npos);
  EXPECT_NE(drawings.find(",[[\"1\","), std::string::npos);
  const std::string text = fileText(svg());
  // The picture has a group for each of the six layers, also for those where Plot would make no
  // file for these footprints.
  for (const char* group : {"Top", "Inner", "Bottom", "Silk", "BSilk", "Holes"}) {
    EXPECT_NE(text.find(std::string("<g id=\"") + group + "\""), std::string::npos) << group;
  }
  // Hover titles, escaped for XML; the copy is labelled as on the sheet.
  EXPECT_NE(text.find("<title>A2 - two &quot;pads&quot; &amp; more, 1 pin</title>"),
            std::string::npos);
  EXPECT_NE(text.find("<title>A1 (2), 1 pin</title>"), std::string::npos);
  EXPECT_EQ(text.find("B&"), std::string::npos);
  // A round pad of 0.05 in is a circle of radius 0.025; the top side of the
  // picture is y up turned down.
  EXPECT_NE(text.find(" r=\"0.025\"/>"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");

  EXPECT_EQ(view({"Z*"}), "\n  Nothing to plot...");
  // Both commands read their switches in preparePlot, so their help is the same.
  EXPECT_EQ(view({"/?"}), plot({"/?"}));
}

// A later page replaces the drawings of an earlier one only once it is in
// place; a page that fails leaves the earlier one and its drawings whole, and
// files of other names in the folder are never touched.
TEST_F(ViewFixture, APageKeepsItsDrawingsUntilTheNextOneIsInPlace) {
  add("A1");
  view({"*"});
  // Each of these looks partly like a drawings file: one has the .js ending, the other the number
  // and dash. Clearing by only one of those marks would delete it.
  test_support::writeFile(dir + "parts_view/notes.js", "mine");
  test_support::writeFile(dir + "parts_view/1-2.txt", "mine too");
  const std::string firstPage = fileText(dir + "parts.html");
  std::vector<std::string> first = test_support::fileNames(dir + "parts_view");
  ASSERT_EQ(first.size(), 3u);
  const std::string firstDrawings = first[1];  // between "1-2.txt" and "notes.js"
  EXPECT_EQ(firstDrawings.substr(firstDrawings.size() - 5), "-0.js");
  platform::WriteFaults faults;
  // Even the first byte fails, so the second run cannot complete a page.
  faults.failWritesAfter = 0;
  platform::setWriteFaults(faults);
  const std::string failed = view({"*"});
  platform::setWriteFaults({});
  EXPECT_NE(failed.find("no page made !"), std::string::npos) << failed;
  EXPECT_EQ(fileText(dir + "parts.html"), firstPage);
  // The whole list is compared, so a partly written drawings file left behind would show as well.
  EXPECT_EQ(test_support::fileNames(dir + "parts_view"), first);

  add("A2");
  EXPECT_NE(view({"*"}).find("parts.html written"), std::string::npos);
  const std::vector<std::string> second = test_support::fileNames(dir + "parts_view");
  // Still three names: the new drawings came and the old ones went. Their name differs because it
  // carries the mark of its run, so both sets can lie side by side until the page is replaced.
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0], "1-2.txt");
  EXPECT_NE(second[1], firstDrawings);
  EXPECT_EQ(second[2], "notes.js");
  // The second footprint's drawing has number 1 and follows the first in the same file.
  EXPECT_NE(fileText(dir + "parts_view/" + second[1]).find(",\n[1,"), std::string::npos);
}

TEST_F(ViewFixture, AFailedWriteLeavesNoPictureAndSaysSo) {
  add("A1");
  test_support::writeFile(svg(), "earlier picture");
  const std::string unable = "\nUnable to write " + svg() + ", no picture made !\n";
  // The limits must stay below the size of the picture, as a larger one would let it be written
  // whole.
  for (long long after : {0LL, 100LL, 2000LL}) {
    platform::WriteFaults faults;
    faults.failWritesAfter = after;
    platform::setWriteFaults(faults);
    const std::string console = view({"*"});
    platform::setWriteFaults({});
    EXPECT_NE(console.find(unable), std::string::npos) << after << console;
    // Both success lines contain "written," and the failure lines do not, so this rules out a
    // success message for picture and page at once.
    EXPECT_EQ(console.find("written,"), std::string::npos) << after;
    EXPECT_EQ(fileText(svg()), "earlier picture") << after;
    EXPECT_NE(console.find("no page made !"), std::string::npos) << after << console;
    EXPECT_FALSE(platform::pathExists(dir + "parts.html")) << after;
  }
  session.libraryDirectory = dir + "missing/";
  // View draws before it opens the picture, so A1 is reported first, unlike in Plot, where the
  // layer files come before the drawing. The page is tried even though the picture failed, and
  // reports its own folder.
  EXPECT_EQ(view({"*"}), "\n  A1                   plotted\n\nUnable to create " + dir +
                             "missing/parts.svg !\n\nUnable to create " + dir +
                             "missing/parts_view !\n");
  // View makes the folder for its drawings but not the library directory above it.
  EXPECT_FALSE(platform::pathExists(dir + "missing"));
}

}  // namespace
