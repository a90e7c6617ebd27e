#include "shell/command_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/test_support.h"

namespace {

using Lines = std::vector<std::string>;
using test_support::fileText;

TEST(HistoryFilePath, FromTheEnvironment) {
  const struct {
    const char* kestrinHistory;
    const char* xdgStateHome;
    const char* home;
    const char* path;
  } cases[] = {
      {nullptr, "/state", "/home/u", "/state/kestrin/history"},
      {nullptr, nullptr, "/home/u", "/home/u/.local/state/kestrin/history"},
      // An empty or relative XDG_STATE_HOME is not used.
      {nullptr, "", "/home/u", "/home/u/.local/state/kestrin/history"},
      {nullptr, "state", "/home/u", "/home/u/.local/state/kestrin/history"},
      {nullptr, nullptr, nullptr, ""},
      {nullptr, nullptr, "", ""},
      {"/tmp/h", "/state", "/home/u", "/tmp/h"},
      // Set and empty: no history file.
      {"", "/state", "/home/u", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(historyFilePath(c.kestrinHistory, c.xdgStateHome, c.home), c.path)
        << (c.xdgStateHome ? c.xdgStateHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

TEST(CommandHistory, KeepsTypedLinesButBlanksAndRepeats) {
  test_support::ScratchDirectory scratch("history", test_support::ScratchDirectory::Stay);
  ASSERT_TRUE(scratch.ready());
  // The directories are made when the first line is written.
  const std::string path = scratch.path() + "/state/kestrin/history";
  CommandHistory history(path);
  EXPECT_EQ(history.load(), Lines{});
  for (const char* line : {"list", "list", "", "  \t ", "test a b", "list", "list", " list"}) {
    history.add(line);
  }
  EXPECT_EQ(fileText(path), "list\ntest a b\nlist\n list\n");
  struct stat st;
  ASSERT_EQ(stat((scratch.path() + "/state/kestrin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The next run starts with them, and a repeat of the last is still one.
  CommandHistory next(path);
  EXPECT_EQ(next.load(), (Lines{"list", "test a b", "list", " list"}));
  EXPECT_FALSE(next.add(" list"));
  EXPECT_TRUE(next.add("quit"));
  EXPECT_EQ(fileText(path), "list\ntest a b\nlist\n list\nquit\n");
}

TEST(CommandHistory, CutBackToTheLimit) {
  test_support::ScratchDirectory scratch("history", test_support::ScratchDirectory::Stay);
  ASSERT_TRUE(scratch.ready());
  const std::string path = scratch.path() + "/history";
  scratch.write("history", "1\n2\n3\n4\n5\n");
  CommandHistory history(path, 3);
  EXPECT_EQ(history.load(), (Lines{"3", "4", "5"}));
  history.add("6");
  EXPECT_EQ(fileText(path), "4\n5\n6\n");
  // Lines another run appended meanwhile count too.
  test_support::writeFile(path, "4\n5\n6\nother\n");
  history.add("7");
  EXPECT_EQ(fileText(path), "6\nother\n7\n");
  EXPECT_FALSE(test_support::exists(path + ".new"));
}

// The names in a folder, "." and ".." left out.
Lines folderNames(const std::string& folder) {
  Lines names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

mode_t modeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What was typed is private, as shells keep it; a history kept as a
// symbolic link (as dotfile managers do) stays one when it is cut back,
// and the cutting writes through no name another file could stand under.
TEST(CommandHistory, PrivateFileLinkKeptAndNoFixedTemporaryName) {
  test_support::ScratchDirectory scratch("history", test_support::ScratchDirectory::Stay);
  ASSERT_TRUE(scratch.ready());
  const mode_t previousMask = umask(022);

  const std::string fresh = scratch.path() + "/state/kestrin/history";
  CommandHistory created(fresh);
  created.add("list");
  EXPECT_EQ(modeOf(fresh), 0600u);

  ASSERT_EQ(mkdir((scratch.path() + "/dotfiles").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((scratch.path() + "/home").c_str(), 0700), 0);
  const std::string target = scratch.path() + "/dotfiles/history";
  test_support::writeFile(target, "1\n2\n3\n4\n5\n");
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  const std::string link = scratch.path() + "/home/history";
  ASSERT_EQ(symlink("../dotfiles/history", link.c_str()), 0);
  // A file another user set up under the name a fixed temporary file
  // would have, beside the link and beside its target.
  test_support::writeFile(scratch.path() + "/victim", "not the history\n");
  ASSERT_EQ(symlink("../victim", (link + ".new").c_str()), 0);
  ASSERT_EQ(symlink("../victim", (target + ".new").c_str()), 0);

  CommandHistory history(link, 3);
  EXPECT_EQ(history.load(), (Lines{"3", "4", "5"}));
  history.add("6");
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
  EXPECT_EQ(fileText(target), "4\n5\n6\n");
  EXPECT_EQ(modeOf(target), 0600u);
  EXPECT_EQ(fileText(scratch.path() + "/victim"), "not the history\n");
  EXPECT_EQ(folderNames(scratch.path() + "/dotfiles"), (Lines{"history", "history.new"}));
  EXPECT_EQ(folderNames(scratch.path() + "/home"), (Lines{"history", "history.new"}));
  // The next line goes to the trimmed file, through the link.
  history.add("7");
  EXPECT_EQ(fileText(target), "5\n6\n7\n");
  umask(previousMask);
}

TEST(CommandHistory, FilesThatCannotBeUsedAreLeftAlone) {
  test_support::ScratchDirectory scratch("history", test_support::ScratchDirectory::Stay);
  ASSERT_TRUE(scratch.ready());
  // Where the directory should be there is a file.
  scratch.write("state", "not a directory\n");
  CommandHistory blocked(scratch.path() + "/state/kestrin/history");
  EXPECT_EQ(blocked.load(), Lines{});
  EXPECT_TRUE(blocked.add("list"));
  EXPECT_EQ(fileText(scratch.path() + "/state"), "not a directory\n");

  // A directory in place of the file.
  ASSERT_EQ(mkdir((scratch.path() + "/dir").c_str(), 0700), 0);
  CommandHistory directory(scratch.path() + "/dir");
  EXPECT_EQ(directory.load(), Lines{});
  EXPECT_TRUE(directory.add("list"));

  // Off: nothing written anywhere.
  CommandHistory off("");
  EXPECT_EQ(off.load(), Lines{});
  EXPECT_TRUE(off.add("list"));
  EXPECT_FALSE(off.add("list"));
}

}  // namespace
