/*
 * Drives ForEach blocks through forCommand with real work files in a scratch directory, then
 * compares the console text, the lines handed back and the session's state. A test puts the
 * directory list, dirListValid and the script in place first, since forCommand reads the script up
 * to End as soon as it is called. Stored lines then come back through nextCommandLine, the same
 * call that reads the script once the block is over. The cases where a list file fails expect that
 * no block is left active.
 */
#include "shell/block_capture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands/foreach.h"
#include "session/block_source.h"
#include "shell/interpreter.h"
#include "shell/line_source.h"
#include "testing/test_support.h"

namespace {

using test_support::writeFile;

// A fresh working directory for the work files, the console captured.
class ForEachBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory_.ready());
    connectSession(session_);
  }
  void runScript(const std::string& text) {
    session_.commandSource = test_support::textStream(text);
  }
  std::string printed() { return console_.text(); }
  // Lines up to the end of the running block.
  std::vector<std::string> blockLines() {
    std::vector<std::string> lines;
    std::string line;
    // The call that finds the block finished clears forEachActive itself, so the flag is tested
    // again before the line is kept; otherwise a line that is not part of the block would be
    // added.
    while (session_.forEachActive && nextCommandLine(session_, line)) {
      if (session_.forEachActive) lines.push_back(line);
    }
    return lines;
  }

  // Members are destroyed in reverse order, so the directory declared first outlasts the session
  // that works in it.
  test_support::ScratchDirectory directory_{"foreach"};
  test_support::ConsoleCapture console_;
  Session session_;
  Words noWords_;
};

TEST_F(ForEachBlock, RunsEveryStoredLinePerItemInTurn) {
  test_support::writeWorkFile(WorkFile::DirList, "\"a.fpl\"\n\"my lib.fpl\"\n");
  session_.dirListValid = true;
  // The nested For is refused while the block is being read, yet reading goes on to End. It is not
  // stored, while the empty line is.
  runScript("  test $ ; #\nFor x\nsecond @\n\nend\nafter\n");
  forCommand(session_, noWords_);
  EXPECT_EQ(printed(),
            "\nScriptBuild>   test $ ; #\nScriptBuild> For x\n  Nested blocks not allowed"
            "\nScriptBuild> second @\nScriptBuild> \nScriptBuild> end");
  EXPECT_TRUE(session_.forEachActive);
  // Two items give two passes of three lines. "$" takes the item as listed, with its quotes when
  // the name has a space, "@" drops the extension but keeps the quotes, and "#" counts 1, then 2.
  EXPECT_EQ(blockLines(), (std::vector<std::string>{"  test a.fpl ; 1", "second a", "",
                                                    "  test \"my lib.fpl\" ; 2",
                                                    "second \"my lib\"", ""}));
  EXPECT_FALSE(session_.cmdListStream);
  EXPECT_FALSE(session_.dirListStream);
  // The script goes on after its End line; the list stays valid.
  std::string line;
  ASSERT_TRUE(nextCommandLine(session_, line));
  EXPECT_EQ(line, "after");
  EXPECT_TRUE(session_.dirListValid);
}

// A list that is valid but empty still has its block read; the run is then over before a first
// line is handed out.
TEST_F(ForEachBlock, EmptyDirectoryListRunsNoPass) {
  test_support::writeWorkFile(WorkFile::DirList, "");
  session_.dirListValid = true;
  runScript("Test $\nEnd\n");
  forCommand(session_, noWords_);
  EXPECT_FALSE(session_.forEachActive);
  EXPECT_FALSE(session_.cmdListStream);
}

TEST_F(ForEachBlock, RefusedWithoutListOrWhileRunning) {
  runScript("Test $\nEnd\n");
  forCommand(session_, noWords_);
  EXPECT_EQ(printed(), "\n  No valid directory list");
  session_.dirListValid = true;
  // Set by hand to stand for a running block, and cleared again below so that nextCommandLine
  // reads the script.
  session_.forEachActive = true;
  forCommand(session_, noWords_);
  EXPECT_EQ(printed(), "\n  No valid directory list\n  Nested blocks not allowed");
  // Nothing was captured: the script's lines are still there.
  std::string line;
  session_.forEachActive = false;
  ASSERT_TRUE(nextCommandLine(session_, line));
  EXPECT_EQ(line, "Test $");
}

TEST_F(ForEachBlock, CommandListThatCannotBeCreated) {
  test_support::writeWorkFile(WorkFile::DirList, "\"a.fpl\"\n");
  session_.dirListValid = true;
  runScript("Test $\nEnd\n");
  test_support::RemovedFolder removed;
  forCommand(session_, noWords_);
  // No prompt is expected before the message: creating the command list fails before a script line
  // is taken.
  EXPECT_EQ(printed(), "\n  For Each list failure");
  EXPECT_FALSE(session_.forEachActive);
  EXPECT_FALSE(session_.blockCapture);
}

TEST_F(ForEachBlock, CommandListTheDiskDoesNotTake) {
  test_support::writeWorkFile(WorkFile::DirList, "\"a.fpl\"\n");
  session_.dirListValid = true;
  runScript("Test $\nEnd\n");
  {
    test_support::FileSizeLimit full(0);
    forCommand(session_, noWords_);
  }
  // Here both lines are prompted for first, as the file can be created and the loss shows only
  // when its text has to reach the disk.
  EXPECT_EQ(printed(), "\nScriptBuild> Test $\nScriptBuild> End\n  For Each list failure");
  EXPECT_FALSE(session_.forEachActive);
}

// Whatever stands under the command list's name is never written through
// or removed: the block is stored under another name and runs.
TEST_F(ForEachBlock, CommandListNeverGoesThroughWhatStandsUnderItsName) {
  writeFile("outside.txt", "keep me\n");
  ASSERT_EQ(mkdir("sub", 0755), 0);
  for (const char* kind : {"link", "folder"}) {
    const bool link = std::string(kind) == "link";
    ASSERT_EQ(link ? symlink("outside.txt", CMD_LIST_FILE) : mkdir(CMD_LIST_FILE, 0755), 0);
    test_support::writeWorkFile(WorkFile::DirList, "\"a.fpl\"\n");
    session_.dirListValid = true;
    runScript("Test $\nEnd\n");
    forCommand(session_, noWords_);
    EXPECT_TRUE(session_.forEachActive) << kind;
    EXPECT_EQ(blockLines(), std::vector<std::string>{"Test a.fpl"}) << kind;
    EXPECT_NE(workFiles().cmdList, CMD_LIST_FILE) << kind;
    removeWorkFiles();
    struct stat st;
    // lstat looks at the link itself; stat would follow it to outside.txt and could not tell that
    // the link is still there.
    ASSERT_EQ(lstat(CMD_LIST_FILE, &st), 0) << kind;
    EXPECT_TRUE(link ? S_ISLNK(st.st_mode) : S_ISDIR(st.st_mode)) << kind;
    EXPECT_EQ(test_support::fileText("outside.txt"), "keep me\n") << kind;
    EXPECT_FALSE(test_support::exists(workFiles().cmdList)) << kind;
    ASSERT_EQ(link ? unlink(CMD_LIST_FILE) : rmdir(CMD_LIST_FILE), 0);
    tagWorkFiles("");
  }
}

// dirListValid alone lets the block be captured; the list file is opened only after End, so its
// absence is reported last.
TEST_F(ForEachBlock, MissingDirectoryList) {
  session_.dirListValid = true;
  runScript("Test $\nEnd\n");
  forCommand(session_, noWords_);
  EXPECT_EQ(printed(), "\nScriptBuild> Test $\nScriptBuild> End\n  Can't open dir list");
  EXPECT_FALSE(session_.forEachActive);
}

}  // namespace
