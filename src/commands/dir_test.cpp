/*
 * Runs listDirectory on real files in a scratch directory and compares both results: the text on
 * the console and the list file that a ForEach block reads. The fixture fixes the time zone and
 * the file times so that whole lines can be compared exactly. The cases cover which entries are
 * shown but not listed, what becomes of an earlier list when a search fails, and what happens when
 * the new list cannot be created or written.
 */
#include "commands/dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "testing/test_support.h"

namespace {

using test_support::fileText;

// A fresh working directory, UTC times, the console captured.
class ListDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory_.ready());
    const char* tz = getenv("TZ");
    // The value is copied at once, as the setenv below may invalidate the pointer from getenv.
    // hadTz_ keeps an unset TZ apart from an empty one, so that TearDown can restore either.
    if (tz) oldTz_ = tz;
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_) {
      setenv("TZ", oldTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // The C library takes up the restored zone for local times here, so later tests do not go on
    // in UTC.
    tzset();
  }

  void makeFile(const std::string& name, size_t size, time_t when) {
    std::ofstream(name) << std::string(size, 'x');
    // Access and modification time are both set, and the listing shows the second.
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
  }
  std::string printed() { return console_.text(); }

  // Members are destroyed in reverse order, so the session and the console capture go before the
  // directory they were used in.
  test_support::ScratchDirectory directory_{"dir"};
  test_support::ConsoleCapture console_;
  Session session_;
  std::string oldTz_;
  bool hadTz_ = false;
};

const time_t T1 = 1700000000;  // Tue Nov 14 22:13:20 2023 UTC
// The one-digit day also checks the padding: the calendar text has two blanks before the 9.
const time_t T2 = 1000000000;  // Sun Sep  9 01:46:40 2001 UTC

TEST_F(ListDirectory, ListsEveryMatchButWritesOnlyPlainFiles) {
  makeFile("a.fpl", 123, T1);
  makeFile("my lib.fpl", 0, T2);
  makeFile("ro.fpl", 7, T1);
  ASSERT_EQ(chmod("ro.fpl", 0444), 0);
  makeFile(".hidden.fpl", 1, T1);
  makeFile("other.txt", 1, T1);
  ASSERT_EQ(mkdir("sub.fpl", 0755), 0);
  struct timespec times[2] = {{T2, 0}, {T2, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "sub.fpl", times, 0), 0);
  // The size of a directory depends on the file system, so the expected text takes it from stat.
  struct stat st;
  ASSERT_EQ(stat("sub.fpl", &st), 0);

  listDirectory(session_, "*.fpl");
  char subSize[16];
  snprintf(subSize, sizeof subSize, "%9lu", static_cast<unsigned long>(st.st_size));
  EXPECT_EQ(printed(),
            "\n  *.fpl\n"
            "\n    1 .hidden.fpl                      Tue Nov 14 22:13:20 2023         1 H "
            "\n    2 a.fpl                            Tue Nov 14 22:13:20 2023       123 "
            "\n    3 my lib.fpl                       Sun Sep  9 01:46:40 2001         0 "
            "\n    4 ro.fpl                           Tue Nov 14 22:13:20 2023         7 Ro "
            "\n    5 sub.fpl                          Sun Sep  9 01:46:40 2001 " +
                std::string(subSize) + " Dir ");
  // Of the five matches only two are plain writable files. The hidden one, the read-only one and
  // the directory are shown with their marks but left out.
  EXPECT_EQ(fileText(DIR_LIST_FILE), "\"a.fpl\"\n\"my lib.fpl\"\n");
  EXPECT_TRUE(session_.dirListValid);
  // The stream is closed by the time listDirectory returns, so the list is complete on disk for
  // its reader.
  EXPECT_FALSE(session_.dirListStream);
}

TEST_F(ListDirectory, DirectoryPrefixLongNamesAndQuotedHeading) {
  ASSERT_EQ(mkdir("my libs", 0755), 0);
  const std::string longName = "a_name_of_more_than_thirty_two_characters.fpl";
  // The name is longer than the 32 columns of its field, which pads short names but does not cut
  // long ones. The upper-case pattern still has to match it, and the blank in the path puts quotes
  // round the heading.
  makeFile("my libs/" + longName, 42, T2);
  listDirectory(session_, "my libs/*.FPL");
  EXPECT_EQ(printed(), "\n  \"my libs/*.FPL\"\n"
                       "\n    1 " + longName + " Sun Sep  9 01:46:40 2001        42 ");
  EXPECT_EQ(fileText(DIR_LIST_FILE), "\"my libs/" + longName + "\"\n");
}

// A block line could not name these files: ab.fpl would be visited for
// a"b.fpl, b.fpl for a;b.fpl, and two bogus items for the line-end names.
TEST_F(ListDirectory, NamesABlockLineCannotCarryAreShownButNotListed) {
  for (const char* name : {"a\"b.fpl", "a;b.fpl", "c\nd.fpl", "e\rf.fpl", "ok.fpl"}) {
    makeFile(name, 1, T1);
  }
  listDirectory(session_, "*.fpl");
  // Each name is shown, with the reason it stays out on the line after it.
  for (const char* shown : {"a\"b.fpl", "a;b.fpl"}) {
    EXPECT_NE(printed().find(shown), std::string::npos) << shown;
  }
  // The last line end in each expected text belongs to the entry that follows, so it also shows
  // that nothing comes after the reason.
  EXPECT_NE(printed().find(" 1 \n        not in the For list: its path holds a double quote\n"),
            std::string::npos)
      << printed();
  EXPECT_NE(printed().find(" 1 \n        not in the For list: its path holds a \";\"\n"),
            std::string::npos);
  EXPECT_NE(printed().find(" 1 \n        not in the For list: its path holds a line end\n"),
            std::string::npos);
  EXPECT_EQ(fileText(DIR_LIST_FILE), "\"ok.fpl\"\n");
  EXPECT_TRUE(session_.dirListValid);

  // The ";" is now in the directory, not in the file name. The whole path is tested, so the file
  // is left out and the earlier list is replaced by an empty one.
  ASSERT_EQ(mkdir("x;y", 0755), 0);
  makeFile("x;y/in.fpl", 1, T1);
  listDirectory(session_, "x;y/*.fpl");
  EXPECT_EQ(fileText(DIR_LIST_FILE), "");
}

// An item is at most a command line long, quotes included: a longer path
// would be cut to the name of another file.
TEST_F(ListDirectory, PathsLongerThanABlockItemAreShownButNotListed) {
  const std::string dir(130, 'd');
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  const std::string fits(MAX_LINE_LENGTH - dir.size() - 1, 'f');    // dir/fits: 255
  const std::string quoted(MAX_LINE_LENGTH - dir.size() - 3, 'q');  // with a blank, 253
  // Each pair has one path at the limit and one a character past it. The directory and its slash
  // take 131 characters. fits adds 124 for 255, and the "x" makes 256. The names with a blank need
  // two quotes as well: 131 + 122 + 2 is 255, and 131 + 123 + 2 is 256.
  for (const std::string& name : {fits, fits + "x", quoted.substr(1) + " ", quoted + " "}) {
    makeFile(dir + "/" + name, 1, T1);
  }
  listDirectory(session_, dir + "/*");
  EXPECT_EQ(fileText(DIR_LIST_FILE),
            "\"" + dir + "/" + fits + "\"\n\"" + dir + "/" + quoted.substr(1) + " \"\n");
  // The two left out are named as such, each under its own line.
  const std::string date = " Tue Nov 14 22:13:20 2023         1 ";
  const std::string why = "\n        not in the For list: its path";
  EXPECT_NE(printed().find(fits + "x" + date + why + " is 256 characters long, a block item holds 255"),
            std::string::npos)
      << printed();
  EXPECT_NE(printed().find(quoted + " " + date + why +
                           " with its quotes is 256 characters long, a block item holds 255"),
            std::string::npos)
      << printed();
  // The two paths that fit must have no reason under them. The blank in front of the name matters:
  // without it the search would also match the end of the longer name, which differs only by one
  // more q at its start.
  EXPECT_EQ(printed().find(" " + quoted.substr(1) + " " + date + why), std::string::npos);
  EXPECT_EQ(printed().find(" " + fits + date + why), std::string::npos);
}

TEST_F(ListDirectory, NothingFoundKeepsTheEarlierList) {
  makeFile("a.fpl", 1, T1);
  listDirectory(session_, "*.fpl");
  ASSERT_TRUE(session_.dirListValid);
  const std::string before = printed();
  makeFile("a.fpl.txt", 1, T1);  // not a match for either pattern below
  // A search that finds nothing returns before the old list is touched, so the list and its valid
  // mark both stay. The third pattern has a directory name of 300 characters, too long for the
  // system, and so gets the other message.
  listDirectory(session_, "z*.fpl");
  listDirectory(session_, "nodir/*.fpl");
  listDirectory(session_, std::string(300, 'd') + "/*.fpl");
  EXPECT_EQ(printed().substr(before.size()),
            "\n    File not found\n\n    File not found\n\n    Invalid file name\n");
  EXPECT_TRUE(session_.dirListValid);
  EXPECT_EQ(fileText(DIR_LIST_FILE), "\"a.fpl\"\n");
}

TEST_F(ListDirectory, ListThatCannotBeSaved) {
  makeFile("a.fpl", 1, T1);
  const std::string pattern = directory_.path() + "/*.fpl";
  // Set beforehand to show that a failed save clears the mark and does not merely leave it unset.
  session_.dirListValid = true;
  {
    test_support::RemovedFolder removed;
    listDirectory(session_, pattern);
  }
  // The message comes before the heading because the list is created first. The entries are still
  // shown, only without a list.
  EXPECT_EQ(printed(), "\nList Save failed!\n  " + pattern + "\n"
                       "\n    1 a.fpl                            Tue Nov 14 22:13:20 2023         1 ");
  EXPECT_FALSE(session_.dirListValid);
}

TEST_F(ListDirectory, ListTheDiskDoesNotTake) {
  makeFile("a.fpl", 1, T1);
  {
    // So short a list stays in the stream's buffer until it is flushed, so the failure shows only
    // at the end, after the entries are printed.
    test_support::FileSizeLimit full(0);
    listDirectory(session_, "*.fpl");
  }
  EXPECT_EQ(printed(), "\n  *.fpl\n"
                       "\n    1 a.fpl                            Tue Nov 14 22:13:20 2023         1 "
                       "\nList Save failed!");
  EXPECT_FALSE(session_.dirListValid);
}

// A link under the list's name is never written through, nor removed at
// the end: the list goes under another name, and For reads that one.
TEST_F(ListDirectory, ListNeverGoesThroughALinkUnderItsName) {
  makeFile("a.fpl", 1, T1);
  test_support::writeFile("outside.txt", "keep me\n");
  ASSERT_EQ(symlink("outside.txt", DIR_LIST_FILE), 0);
  listDirectory(session_, "*.fpl");
  EXPECT_TRUE(session_.dirListValid);
  EXPECT_NE(workFiles().dirList, DIR_LIST_FILE);
  EXPECT_EQ(fileText(workFiles().dirList), "\"a.fpl\"\n");
  platform::File list = openWorkFile(WorkFile::DirList);
  EXPECT_NE(list, nullptr);
  // Closed before the work files are removed, so that no open handle is left on the list.
  list.reset();
  removeWorkFiles();
  struct stat st;
  // lstat looks at the link itself, where stat would follow it to outside.txt and could not tell
  // whether the link is still there.
  ASSERT_EQ(lstat(DIR_LIST_FILE, &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(fileText("outside.txt"), "keep me\n");
  EXPECT_FALSE(test_support::exists(workFiles().dirList));
}

}  // namespace
