#include "commands/extract.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/session.h"
#include "library/console.h"

namespace {

class ExtractCache : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    char pattern[] = "/tmp/kestrin-extract-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    ASSERT_EQ(chdir(directory_.c_str()), 0);
    console_ = open_memstream(&buffer_, &size_);
    setConsoleStream(console_);
  }
  void TearDown() override {
    setConsoleStream(nullptr);
    fclose(console_);
    free(buffer_);
    ASSERT_EQ(chdir(previous_), 0);
    std::string command = "rm -rf '" + directory_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  static void writeFile(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  static bool exists(const char* name) { return access(name, F_OK) == 0; }
  static std::string fileText(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string printed() {
    fflush(console_);
    std::string text(buffer_, size_);
    fseek(console_, 0, SEEK_SET);
    size_ = 0;
    return text;
  }

  std::string directory_;
  char previous_[PATH_MAX];
  FILE* console_ = nullptr;
  char* buffer_ = nullptr;
  size_t size_ = 0;
};

TEST_F(ExtractCache, CopiesTheFootprintSectionUnchanged) {
  const std::string longLine = "  description: \"" + std::string(130, 'd') + "[board]\"";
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
  };
  for (const auto& c : cases) {
    writeFile("proj.fpc", c.project);
    EXPECT_EQ(extractFootprintCache("proj"), c.count) << c.project;
    EXPECT_EQ(fileText(TEMP_LIBRARY_FILE), c.cache) << c.project;
    EXPECT_EQ(printed(), "");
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
    EXPECT_EQ(extractFootprintCache("p"), -1) << c.project;
    EXPECT_EQ(printed(), c.message);
    EXPECT_FALSE(exists(TEMP_LIBRARY_FILE));
  }
}

TEST_F(ExtractCache, CacheThatCannotBeCreatedOrWritten) {
  writeFile("p.fpc", "[footprints]\nname: \"A\"\n[end]\n");
  ASSERT_EQ(mkdir(TEMP_LIBRARY_FILE, 0755), 0);
  EXPECT_EQ(extractFootprintCache("p"), -1);
  EXPECT_EQ(printed(), "\n  ** Unable to open temp file **\n");
  ASSERT_EQ(rmdir(TEMP_LIBRARY_FILE), 0);

  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(symlink("/dev/full", TEMP_LIBRARY_FILE), 0);
  EXPECT_EQ(extractFootprintCache("p"), -1);
  EXPECT_EQ(printed(), "\n  ** Unable to write temp file **\n");
  EXPECT_FALSE(exists(TEMP_LIBRARY_FILE));
}

}  // namespace
