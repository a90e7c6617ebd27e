/*
 * Runs extractFootprintCache on project files written into a scratch folder and checks the
 * returned count, the text of the temporary library and the console output. A successful run
 * prints nothing and leaves the cache for the caller to remove; a failed one returns -1, reports
 * one reason and leaves no work file.
 */
#include "commands/extract.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "session/session.h"
#include "testing/test_support.h"

namespace {

using test_support::exists;
using test_support::fileText;
using test_support::writeFile;

// A fresh working directory, the console captured.
class ExtractCache : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so its relative file names are not
  // written elsewhere.
  void SetUp() override { ASSERT_TRUE(directory_.ready()); }
  // What was printed since the last call.
  std::string printed() { return console_.take(); }

  test_support::ScratchDirectory directory_{"extract"};
  test_support::ConsoleCapture console_;
};

TEST_F(ExtractCache, CopiesTheFootprintSectionUnchanged) {
  // The section name sits after 146 other characters. Only a header that is first on its line,
  // after blanks or tabs, ends the cache, so this line must be copied.
  const std::string longLine = "  description: \"" + std::string(130, 'd') + "[board]\"";
  // Longer than the reader's 262144-byte block: its buffer has to double twice, to 1048576, before
  // a line of this size fits.
  const std::string huge = "  text: \"" + std::string(700000, 't') + "\"";
  std::string crlfLines, lfLines;
  // About 4.7 MB with CR LF, so both the reader and the copy's output buffer pass through many
  // blocks. The expected text has LF only.
  for (int i = 0; i < 300000; ++i) {
    crlfLines += "name: \"" + std::to_string(i) + "\"\r\n";
    lfLines += "name: \"" + std::to_string(i) + "\"\n";
  }
  // The count covers lines whose first text after blanks or tabs is "name:", up to the closing
  // section; a "name:" later in a line or after that section adds nothing.
  const struct {
    std::string project;
    int count;
    std::string cache;
  } cases[] = {
      {"[options]\nx\n[footprints]\nname: \"A\"\n  units: MIL\n\n\tname: \"B\"\n"
       "   n_pins: 0\n[board]\nname: \"late\"\n",
       2, "name: \"A\"\n  units: MIL\n\n\tname: \"B\"\n   n_pins: 0\n"},
      {"[footprints]\n[board]\n", 0, ""},
      {"x [footprints] y\r\nname: \"A\"\r\nunits: NM\r\n  [parts]\r\n", 1,
       "name: \"A\"\nunits: NM\n"},
      // The whole line is copied and tested, not 127-character pieces.
      {"[footprints]\nname: \"L\"\n" + longLine + "\n[end]\n", 1,
       "name: \"L\"\n" + longLine + "\n"},
      // A longer header that begins with a section name ends the cache too.
      {"[footprints]\nname: \"A\"\n[texts] (old)\n", 1, "name: \"A\"\n"},
      {"[footprints]\n x name: \"not counted\"\n[nets]\n", 0, " x name: \"not counted\"\n"},
      // Lines far longer than the blocks the file is read in, a header
      // after them, and a CR LF split wherever a block ends.
      {std::string(600000, 'x') + "[footprints]\n" + huge + "\r\nname: \"A\"\r\n" + huge +
           "\n[board]\n",
       1, huge + "\nname: \"A\"\n" + huge + "\n"},
      {"[footprints]\n" + crlfLines + "[end]", 300000, lfLines},
  };
  for (const auto& c : cases) {
    writeFile("proj.fpc", c.project);
    EXPECT_EQ(extractFootprintCache("proj"), c.count) << c.project;
    EXPECT_EQ(fileText(TEMP_LIBRARY_FILE), c.cache) << c.project;
    EXPECT_EQ(printed(), "");
    // Otherwise a case that wrote no cache could be compared with the one left by the case before.
    remove(TEMP_LIBRARY_FILE);
  }
}

TEST_F(ExtractCache, NameWithExtensionIsUsedUnchanged) {
  writeFile("proj.txt", "[footprints]\nname: \"A\"\n[end]\n");
  EXPECT_EQ(extractFootprintCache("proj.txt"), 1);
  EXPECT_EQ(extractFootprintCache("proj"), -1);
  EXPECT_EQ(printed(), "\n  ** File \"proj.fpc\" not found **\n");
}

TEST_F(ExtractCache, FailuresLeaveNoCacheBehind) {
  const struct {
    const char* project;
    const char* message;
  } cases[] = {
      {"[board]\nname: \"A\"\n",
       "\n  ** premature EOF looking for footprints in \"p.fpc\" **"},
      {"", "\n  ** premature EOF looking for footprints in \"p.fpc\" **"},
      {"[footprints]\nname: \"A\"\n", "\n  ** premature EOF reading footprints in \"p.fpc\" **"},
  };
  for (const auto& c : cases) {
    writeFile("p.fpc", c.project);
    // The work file already exists when the copy fails, and in the last case a footprint has been
    // counted, yet the missing closing section still makes the result -1.
    EXPECT_EQ(extractFootprintCache("p"), -1) << c.project;
    EXPECT_EQ(printed(), c.message);
    EXPECT_FALSE(exists(TEMP_LIBRARY_FILE));
  }
}

TEST_F(ExtractCache, CacheThatCannotBeCreatedOrWritten) {
  writeFile("p.fpc", "[footprints]\nname: \"A\"\n[end]\n");
  {
    test_support::RemovedFolder removed;
    // The full path keeps the project readable, so the failure falls on creating the work file.
    EXPECT_EQ(extractFootprintCache(directory_.path() + "/p"), -1);
  }
  EXPECT_EQ(printed(), "\n  ** Unable to open temp file **\n");

  {
    test_support::FileSizeLimit full(0);
    // The ten bytes of this cache can wait in the stream's buffer, so the error may first show
    // when the file is closed.
    EXPECT_EQ(extractFootprintCache("p"), -1);
  }
  EXPECT_EQ(printed(), "\n  ** Unable to write temp file **\n");
  EXPECT_FALSE(exists(TEMP_LIBRARY_FILE));
}

// Whatever stands under the temp library's name is never written through
// or removed: the cache goes under another name.
TEST_F(ExtractCache, CacheNeverGoesThroughWhatStandsUnderItsName) {
  writeFile("p.fpc", "[footprints]\nname: \"A\"\n[end]\n");
  writeFile("outside.fpt", "keep me\n");
  // Opening the work file by this name would follow the link and overwrite outside.fpt.
  ASSERT_EQ(symlink("outside.fpt", TEMP_LIBRARY_FILE), 0);
  EXPECT_EQ(extractFootprintCache("p"), 1);
  EXPECT_NE(workFiles().tempLibrary, TEMP_LIBRARY_FILE);
  EXPECT_EQ(fileText(workFiles().tempLibrary), "name: \"A\"\n");
  removeWorkFiles();
  EXPECT_EQ(fileText("outside.fpt"), "keep me\n");
  EXPECT_TRUE(test_support::exists(TEMP_LIBRARY_FILE));
  EXPECT_FALSE(exists(workFiles().tempLibrary));
}

}  // namespace
