/*
 * Checks path splitting, opening and closing, file identity and file replacement against real
 * files. The tests that touch the disk first make a ScratchDirectory and then use relative names,
 * which are resolved against the current directory. POSIX calls set up links, folders and modes,
 * and two helpers look at modes and temporary files from outside the platform layer.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testing/test_support.h"

namespace {

TEST(DirectoryPart, KeepsTheFinalSeparator) {
  EXPECT_EQ(platform::directoryPart("../libs/abc.fpl"), "../libs/");
  EXPECT_EQ(platform::directoryPart("/abc.fpl"), "/");
  EXPECT_EQ(platform::directoryPart("abc.fpl"), "");
  EXPECT_EQ(platform::directoryPart("libs/"), "libs/");
  EXPECT_EQ(platform::lastComponent("../libs/abc.fpl"), "abc.fpl");
  EXPECT_EQ(platform::lastComponent("libs/"), "");
}

TEST(File, ClosesOnceAndReportsTheClose) {
  test_support::ScratchDirectory directory("platform");
  platform::File none;
  // Closing an empty File counts as success, and a close leaves the File null.
  EXPECT_TRUE(platform::closeFile(none));
  platform::File file = platform::openText("a.txt", "w");
  ASSERT_NE(file, nullptr);
  fputs("text", file.get());
  EXPECT_TRUE(platform::closeFile(file));
  EXPECT_EQ(file, nullptr);
  // Read only after the close, which flushes the text out of the stream's buffer.
  EXPECT_EQ(test_support::fileText("a.txt"), "text");
  // A directory opens here but cannot be read: no readable text file.
  ASSERT_EQ(mkdir("folder", 0755), 0);
  EXPECT_EQ(platform::openReadableText("folder"), nullptr);
  EXPECT_NE(platform::openReadableText("a.txt"), nullptr);
  EXPECT_EQ(platform::openReadableText("missing.txt"), nullptr);
}

TEST(FileIdentity, OneFileUnderEveryName) {
  test_support::ScratchDirectory directory("platform");
  test_support::writeFile("a.txt", "a");
  // The same contents as a.txt, so that only the identity can tell the two apart.
  test_support::writeFile("b.txt", "a");
  ASSERT_EQ(symlink("a.txt", "link.txt"), 0);
  ASSERT_EQ(link("a.txt", "second.txt"), 0);
  const platform::FileIdentity a = platform::fileIdentity("a.txt");
  EXPECT_TRUE(a.known);
  EXPECT_TRUE(a == platform::fileIdentity("link.txt"));
  EXPECT_TRUE(a == platform::fileIdentity("second.txt"));
  EXPECT_TRUE(a == platform::fileIdentity("./a.txt"));
  EXPECT_FALSE(a == platform::fileIdentity("b.txt"));
  platform::File stream = platform::openText("link.txt", "r");
  EXPECT_TRUE(a == platform::fileIdentity(stream.get()));
  // Where nothing stands, nothing is the same as anything.
  EXPECT_FALSE(platform::fileIdentity("missing.txt").known);
  EXPECT_FALSE(platform::fileIdentity("missing.txt") == platform::fileIdentity("missing.txt"));
  EXPECT_FALSE(platform::fileIdentity(static_cast<FILE*>(nullptr)).known);
}

// Drops the file type and keeps the permission bits. A failed stat gives 0, which matches none of
// the modes expected below.
mode_t modeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The temporary file of the name in the current directory, if any.
std::string temporaryFile() {
  std::string found;
  DIR* dir = opendir(".");
  while (dirent* entry = dir ? readdir(dir) : nullptr) {
    const std::string name = entry->d_name;
    // The size test comes first so that size() - 4 cannot wrap around. With several matches the
    // last one read wins, so the caller should have just one temporary file at a time.
    if (name.size() > 4 && name[0] == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0) {
      found = name;
    }
  }
  if (dir) closedir(dir);
  return found;
}

// While it fills, the temporary file is the owner's alone; once in place a
// file has the mode of the one it replaced, or a new file's usual mode.
TEST(ReplacingFile, ModesWhileFillingAndInPlace) {
  test_support::ScratchDirectory directory("platform");
  // The mask belongs to the whole process and decides a new file's mode: 0666 without 022 is 0644.
  const mode_t previousMask = umask(022);
  test_support::writeFile("old.txt", "old");
  // 0640 differs from both 0600 and 0644, so finding it at the end shows that the mode came from
  // the replaced file.
  ASSERT_EQ(chmod("old.txt", 0640), 0);
  for (const char* name : {"old.txt", "new.txt"}) {
    platform::ReplacingFile file(name);
    platform::File stream = file.takeStream();
    ASSERT_TRUE(stream);
    fputs("new", stream.get());
    const std::string temporary = temporaryFile();
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(modeOf(temporary), 0600u) << name;
    // The temporary file has to be inspected before this line, since putInPlace gives it its final
    // name. finish takes the stream first, so the text is complete by then.
    ASSERT_TRUE(file.finish(stream) && file.putInPlace());
    EXPECT_EQ(test_support::fileText(name), "new");
  }
  EXPECT_EQ(modeOf("old.txt"), 0640u);
  EXPECT_EQ(modeOf("new.txt"), 0644u);
  umask(previousMask);
}

}  // namespace
