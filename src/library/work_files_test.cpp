#include "library/work_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "testing/test_support.h"

namespace {

using test_support::exists;
using test_support::fileText;
using test_support::writeFile;

std::string kindOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "nothing";
  if (S_ISLNK(st.st_mode)) return "link";
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  return st.st_nlink > 1 ? "linked file" : "file";
}

std::string written(WorkFile file) {
  std::string text;
  platform::File stream = openWorkFile(file);
  if (!stream) return "(cannot open)";
  char piece[256];
  size_t got;
  while ((got = fread(piece, 1, sizeof piece, stream.get())) > 0) text.append(piece, got);
  return text;
}

// What may stand under a work file's name that the program did not make: it
// is written through, truncated and removed by nobody; the work file takes
// the instance's tagged name instead, and only that file goes at the end.
TEST(WorkFiles, WhatStandsUnderTheNameIsLeftAlone) {
  const std::string tagged = "KestrinErrList-" + std::to_string(getpid()) + ".txt";
  const struct {
    const char* kind;
    std::function<int()> make;
  } cases[] = {
      {"link", [] { return symlink("home/.bashrc", ERROR_LIST_FILE); }},
      {"link", [] { return symlink("home/missing", ERROR_LIST_FILE); }},
      {"folder", [] { return mkdir(ERROR_LIST_FILE, 0755); }},
      {"fifo", [] { return mkfifo(ERROR_LIST_FILE, 0644); }},
      {"linked file", [] { return link("home/.bashrc", ERROR_LIST_FILE); }},
  };
  for (const auto& c : cases) {
    test_support::ScratchDirectory directory("work-files");
    ASSERT_EQ(mkdir("home", 0755), 0);
    writeFile("home/.bashrc", "export PATH\n");
    ASSERT_EQ(c.make(), 0) << c.kind;
    settleWorkFileNames();
    EXPECT_EQ(workFiles().errorList, tagged) << c.kind;
    EXPECT_EQ(workFiles().dirList, DIR_LIST_FILE) << c.kind;

    test_support::writeWorkFile(WorkFile::ErrorList, "messages\n");
    EXPECT_EQ(written(WorkFile::ErrorList), "messages\n") << c.kind;
    EXPECT_EQ(fileText(tagged), "messages\n") << c.kind;
    removeWorkFiles();
    EXPECT_EQ(kindOf(ERROR_LIST_FILE), c.kind);
    EXPECT_EQ(fileText("home/.bashrc"), "export PATH\n") << c.kind;
    EXPECT_FALSE(exists(tagged)) << c.kind;
  }
}

// Something that takes the name while the program runs is met at the file's
// creation, or in the place of the file made: never opened, never removed.
TEST(WorkFiles, ANameTakenDuringTheRun) {
  test_support::ScratchDirectory directory("work-files");
  writeFile("outside.txt", "keep\n");
  settleWorkFileNames();
  ASSERT_EQ(symlink("outside.txt", DIR_LIST_FILE), 0);
  test_support::writeWorkFile(WorkFile::DirList, "\"a.fpl\"\n");
  EXPECT_NE(workFiles().dirList, DIR_LIST_FILE);
  EXPECT_EQ(written(WorkFile::DirList), "\"a.fpl\"\n");

  // The file made is replaced by a link: reading it, making it anew and
  // removing it leave the link alone.
  test_support::writeWorkFile(WorkFile::CmdList, "Test $\n");
  ASSERT_EQ(unlink(CMD_LIST_FILE), 0);
  ASSERT_EQ(symlink("outside.txt", CMD_LIST_FILE), 0);
  EXPECT_EQ(openWorkFile(WorkFile::CmdList), nullptr);
  removeWorkFile(WorkFile::CmdList);
  EXPECT_EQ(kindOf(CMD_LIST_FILE), "link");
  test_support::writeWorkFile(WorkFile::CmdList, "List\n");
  EXPECT_NE(workFiles().cmdList, CMD_LIST_FILE);
  removeWorkFiles();
  EXPECT_EQ(kindOf(DIR_LIST_FILE), "link");
  EXPECT_EQ(kindOf(CMD_LIST_FILE), "link");
  EXPECT_EQ(fileText("outside.txt"), "keep\n");
  EXPECT_FALSE(exists(workFiles().dirList));
  EXPECT_FALSE(exists(workFiles().cmdList));
}

// A plain file an earlier run left behind is the program's own: it is
// replaced under its name and removed at the end, as it always was; so is
// the copy this run made before.
TEST(WorkFiles, TheirOwnLeftBehindFileIsReplacedAndRemoved) {
  test_support::ScratchDirectory directory("work-files");
  writeFile(TEMP_LIBRARY_FILE, "earlier cache\n");
  writeFile(ERROR_LIST_FILE, "earlier messages\n");
  settleWorkFileNames();
  EXPECT_EQ(workFiles().tempLibrary, TEMP_LIBRARY_FILE);
  test_support::writeWorkFile(WorkFile::TempLibrary, "first\n");
  test_support::writeWorkFile(WorkFile::TempLibrary, "second\n");
  EXPECT_EQ(workFiles().tempLibrary, TEMP_LIBRARY_FILE);
  EXPECT_EQ(fileText(TEMP_LIBRARY_FILE), "second\n");
  removeWorkFiles();
  EXPECT_FALSE(exists(TEMP_LIBRARY_FILE));
  EXPECT_FALSE(exists(ERROR_LIST_FILE));
}

// The stream of a running block stays open across commands; the clean-up at
// the end closes it before the file goes.
TEST(WorkFiles, CleanUpClosesOpenStreams) {
  test_support::ScratchDirectory directory("work-files");
  test_support::writeWorkFile(WorkFile::DirList, "\"a.fpl\"\n");
  WorkStream stream;
  stream = openWorkFile(WorkFile::DirList);
  ASSERT_TRUE(stream);
  removeWorkFiles();
  EXPECT_FALSE(stream);
  EXPECT_FALSE(exists(DIR_LIST_FILE));
}

}  // namespace
