/*
 * Checks how paths are split and how an owned file is written, closed and read back, then which
 * paths open as readable text. The steps of the file test build on each other: "a.txt" has to be
 * written and closed before its content is compared.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
  EXPECT_TRUE(platform::closeFile(none));
  platform::File file = platform::openText("a.txt", "w");
  ASSERT_NE(file, nullptr);
  fputs("text", file.get());
  EXPECT_TRUE(platform::closeFile(file));
  // closeFile releases the pointer before closing, so the destructor has nothing left to close a
  // second time.
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(test_support::fileText("a.txt"), "text");
  // A directory opens here but cannot be read: no readable text file.
  ASSERT_EQ(mkdir("folder", 0755), 0);
  EXPECT_EQ(platform::openReadableText("folder"), nullptr);
  EXPECT_NE(platform::openReadableText("a.txt"), nullptr);
  EXPECT_EQ(platform::openReadableText("missing.txt"), nullptr);
}

}  // namespace
