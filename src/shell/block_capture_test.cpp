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
    while (session_.forEachActive && nextCommandLine(session_, line)) {
      if (session_.forEachActive) lines.push_back(line);
    }
    return lines;
  }

  test_support::ScratchDirectory directory_{"foreach"};
  test_support::ConsoleCapture console_;
  Session session_;
  Words noWords_;
};

TEST_F(ForEachBlock, RunsEveryStoredLinePerItemInTurn) {
  writeFile(DIR_LIST_FILE, "\"a.fpl\"\n\"my lib.fpl\"\n");
  session_.dirListValid = true;
  runScript("  test $ ; #\nFor x\nsecond @\n\nend\nafter\n");
  forCommand(session_, noWords_);
  EXPECT_EQ(printed(),
            "\nScriptBuild>   test $ ; #\nScriptBuild> For x\n  Nested blocks not allowed"
            "\nScriptBuild> second @\nScriptBuild> \nScriptBuild> end");
  EXPECT_TRUE(session_.forEachActive);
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

TEST_F(ForEachBlock, EmptyDirectoryListRunsNoPass) {
  writeFile(DIR_LIST_FILE, "");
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
  ASSERT_EQ(mkdir(CMD_LIST_FILE, 0755), 0);
  writeFile(DIR_LIST_FILE, "\"a.fpl\"\n");
  session_.dirListValid = true;
  runScript("Test $\nEnd\n");
  forCommand(session_, noWords_);
  EXPECT_EQ(printed(), "\n  For Each list failure");
  EXPECT_FALSE(session_.forEachActive);
  EXPECT_FALSE(session_.blockCapture);
  rmdir(CMD_LIST_FILE);
}

TEST_F(ForEachBlock, CommandListTheDiskDoesNotTake) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(symlink("/dev/full", CMD_LIST_FILE), 0);
  writeFile(DIR_LIST_FILE, "\"a.fpl\"\n");
  session_.dirListValid = true;
  runScript("Test $\nEnd\n");
  forCommand(session_, noWords_);
  EXPECT_EQ(printed(), "\nScriptBuild> Test $\nScriptBuild> End\n  For Each list failure");
  EXPECT_FALSE(session_.forEachActive);
}

TEST_F(ForEachBlock, MissingDirectoryList) {
  session_.dirListValid = true;
  runScript("Test $\nEnd\n");
  forCommand(session_, noWords_);
  EXPECT_EQ(printed(), "\nScriptBuild> Test $\nScriptBuild> End\n  Can't open dir list");
  EXPECT_FALSE(session_.forEachActive);
}

}  // namespace
