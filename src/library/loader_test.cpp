#include "library/loader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "testing/test_support.h"

namespace {

using test_support::exists;
using test_support::fileText;
using test_support::writeFile;
// Each test that loads runs in a directory of its own: the error list file is
// written to the current directory.
using test_support::ScratchDirectory;

}  // namespace

TEST(AddDefaultExtension, OnlyWhenTheLastComponentHasNoDot) {
  struct Case {
    const char* path;
    const char* result;
  } cases[] = {
      {"parts", "parts.fpl"},
      {"parts.lib", "parts.lib"},
      {"my.dir/parts", "my.dir/parts.fpl"},
      {"../libs/abc", "../libs/abc.fpl"},
      {"libs/abc.old", "libs/abc.old"},
      // A backslash is an ordinary character here: one component with a dot.
      {"my.dir\\parts", "my.dir\\parts"},
      {".hidden", ".hidden"},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    addDefaultExtension(path, ".fpl");
    EXPECT_EQ(path, c.result) << c.path;
  }
}

TEST(LoadLibrary, UnopenableFileChangesNothing) {
  ScratchDirectory directory("loader");
  writeFile(ERROR_LIST_FILE, "earlier messages");
  ASSERT_EQ(mkdir("folder.fpl", 0755), 0);

  const std::string cases[] = {
      "missing.fpl",
      // Opens on this platform but cannot be read.
      "folder.fpl",
      // Longer than a Library can hold: refused rather than shortened.
      std::string(300, 'p') + ".fpl",
  };
  for (const std::string& path : cases) {
    Library library;
    library.path = "before.fpl";
    library.attributes = 7;
    library.errorCount = 2;
    EXPECT_EQ(loadLibrary(path, library), -1) << path;
    EXPECT_EQ(library.path, "before.fpl");
    EXPECT_EQ(library.attributes, 7u);
    EXPECT_EQ(library.errorCount, 2u);
    EXPECT_EQ(fileText(ERROR_LIST_FILE), "earlier messages");
  }
}

// Where no error list can be made, the messages are shown as the load meets
// them, and the list that was not made gets no heading.
TEST(LoadLibrary, ErrorListThatCannotBeMade) {
  ScratchDirectory directory("loader");
  writeFile("lib.fpl", "name: \"W\"\nunits: MIL\n  ref_text: 10 0 0 0 6\n");
  const std::string path = directory.path() + "/lib.fpl";
  Library library;
  std::string printed;
  {
    test_support::RemovedFolder removed;
    printed = test_support::captured([&] { EXPECT_EQ(loadLibrary(path, library), 1); });
  }
  EXPECT_NE(printed.find("\"W\" Warning: Ref text stroke is over half the height"),
            std::string::npos)
      << printed;
  EXPECT_EQ(library.warningCount, 1u);
  EXPECT_FALSE(library.errorListMade);
  EXPECT_EQ(test_support::captured([&] { printErrorList(library); }), "");
}

TEST(LoadLibrary, EmptyFileKeepsPathAndAttributesAndResetsTotals) {
  ScratchDirectory directory("loader");
  ASSERT_EQ(mkdir("sub", 0755), 0);
  writeFile("sub/empty.fpl", "no footprints here\n\n");
  writeFile(ERROR_LIST_FILE, "earlier messages");

  Library library;
  library.errorCount = 3;
  library.warningCount = 4;
  library.duplicateCount = 5;
  library.changed = 1;
  EXPECT_EQ(loadLibrary("sub/empty.fpl", library), 0);
  EXPECT_EQ(library.path, "sub/empty.fpl");
  EXPECT_EQ(library.attributes, 0u);
  EXPECT_EQ(library.count(), 0u);
  EXPECT_EQ(library.errorCount, 0u);
  EXPECT_EQ(library.warningCount, 0u);
  EXPECT_EQ(library.duplicateCount, 0u);
  EXPECT_EQ(library.changed, 0);
  // Every load that opens its file replaces the error list.
  EXPECT_TRUE(exists(ERROR_LIST_FILE));
  EXPECT_EQ(fileText(ERROR_LIST_FILE), "");
}

TEST(LoadLibrary, ReadOnlyFileSetsAttributeBitZero) {
  ScratchDirectory directory("loader");
  writeFile("locked.fpl", "\n");
  ASSERT_EQ(chmod("locked.fpl", 0444), 0);
  Library library;
  std::string path = "locked.fpl";
  EXPECT_EQ(loadLibrary(path, library), 0);
  EXPECT_EQ(library.attributes & ATTRIBUTE_READ_ONLY, ATTRIBUTE_READ_ONLY);
}

namespace {

// The duplicate-name check as the file format's tools have always done it:
// repeated sweeps over neighbouring pairs, exchanging whole entries, flagging
// equal neighbours. Quadratic; the reference for the fast check.
int compareBytes(const std::string& a, const std::string& b, bool foldCase) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (foldCase) {
      if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void sweepPass(std::vector<LibInfo>& table, bool foldCase, uint32_t flag) {
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (size_t i = 0; i + 1 < table.size(); ++i) {
      int order = compareBytes(table[i].name, table[i + 1].name, foldCase);
      if (order > 0) {
        std::swap(table[i], table[i + 1]);
        exchanged = true;
      } else if (order == 0) {
        table[i].nameFlags |= flag;
        table[i + 1].nameFlags |= flag;
      }
    }
  }
}

struct ReferenceResult {
  std::vector<uint32_t> flagsByIndex;
  uint32_t duplicates = 0;
  uint32_t caseMatches = 0;
};

ReferenceResult referenceCheck(std::vector<LibInfo> table) {
  ReferenceResult result;
  result.flagsByIndex.assign(table.size(), 0);
  if (table.size() < 2) return result;
  for (LibInfo& entry : table) entry.nameFlags = 0;
  sweepPass(table, false, NAME_DUPLICATE);
  sweepPass(table, true, NAME_CASE_MATCH);
  for (const LibInfo& entry : table) {
    result.flagsByIndex[entry.index] = entry.nameFlags;
    if (entry.nameFlags & NAME_DUPLICATE) {
      result.duplicates++;
    } else if (entry.nameFlags & NAME_CASE_MATCH) {
      result.caseMatches++;
    }
  }
  return result;
}

// A library and its load table as the reader leaves them: one entry per
// footprint, in library order.
struct LoadedNames {
  Library library;
  LoadState load;
};

void addLoaded(LoadedNames& loaded, const std::string& name, uint32_t errors = 0) {
  auto footprint = std::make_unique<Footprint>();
  footprint->name = name;
  LibInfo entry;
  entry.name = name;
  entry.index = loaded.library.footprints.size();
  entry.errorCount = errors;
  loaded.load.libInfoTable.push_back(entry);
  loaded.load.loadErrorCount += errors;
  loaded.library.footprints.push_back(std::move(footprint));
}

}  // namespace

TEST(CheckDuplicateNames, ExactDuplicatesCarryBothFlagsCaseMatchesOne) {
  LoadedNames loaded;
  addLoaded(loaded, "R1");
  addLoaded(loaded, "R1");
  addLoaded(loaded, "r1");
  addLoaded(loaded, "C1");
  loaded.load.loadWarningCount = 4;
  checkDuplicateNames(loaded.load, loaded.library);

  const auto& fp = loaded.library.footprints;
  EXPECT_EQ(fp[0]->nameFlags, NAME_DUPLICATE | NAME_CASE_MATCH);
  EXPECT_EQ(fp[1]->nameFlags, NAME_DUPLICATE | NAME_CASE_MATCH);
  EXPECT_EQ(fp[2]->nameFlags, NAME_CASE_MATCH);
  EXPECT_EQ(fp[3]->nameFlags, 0u);
  EXPECT_EQ(loaded.library.duplicateCount, 2u);
  EXPECT_EQ(loaded.library.warningCount, 1u + 4u);
  EXPECT_EQ(loaded.library.errorCount, 0u);
  // The library's order is untouched.
  EXPECT_EQ(fp[2]->name, "r1");
  EXPECT_EQ(fp[3]->name, "C1");
}

TEST(CheckDuplicateNames, SingleFootprintIsNeverFlaggedButKeepsItsError) {
  LoadedNames loaded;
  addLoaded(loaded, "ONLY", 1);
  // A flag left from an earlier check (a table rebuilt after edits) goes.
  loaded.load.libInfoTable[0].nameFlags = NAME_DUPLICATE;
  checkDuplicateNames(loaded.load, loaded.library);
  EXPECT_EQ(loaded.library.footprints[0]->nameFlags, 0u);
  EXPECT_EQ(loaded.library.footprints[0]->errorCount, 1u);
  EXPECT_EQ(loaded.library.errorCount, 1u);
  EXPECT_EQ(loaded.library.duplicateCount, 0u);
  EXPECT_EQ(loaded.library.warningCount, 0u);
}

TEST(CheckDuplicateNames, MatchesNeighbourSweepsOnRandomNameSets) {
  std::mt19937 random(20240611);
  // Few letters, short names: many exact and case-only collisions. Bytes
  // above 127 are never folded.
  const std::string letters = "aAbB1_\xe9\xc9";
  for (int trial = 0; trial < 400; ++trial) {
    LoadedNames loaded;
    size_t count = random() % 40;
    for (size_t i = 0; i < count; ++i) {
      std::string name;
      size_t length = random() % 4;
      for (size_t k = 0; k < length; ++k) name += letters[random() % letters.size()];
      addLoaded(loaded, name, random() % 5 == 0 ? 1 : 0);
    }
    loaded.load.loadWarningCount = static_cast<uint32_t>(random() % 3);
    ReferenceResult expected = referenceCheck(loaded.load.libInfoTable);
    checkDuplicateNames(loaded.load, loaded.library);

    for (size_t i = 0; i < count; ++i) {
      const Footprint& footprint = *loaded.library.footprints[i];
      ASSERT_EQ(footprint.nameFlags, expected.flagsByIndex[i])
          << "trial " << trial << " footprint " << i << " \"" << footprint.name << "\"";
      ASSERT_EQ(footprint.errorCount, loaded.load.libInfoTable[i].errorCount);
    }
    ASSERT_EQ(loaded.library.duplicateCount, expected.duplicates) << "trial " << trial;
    ASSERT_EQ(loaded.library.warningCount, expected.caseMatches + loaded.load.loadWarningCount)
        << "trial " << trial;
    ASSERT_EQ(loaded.library.errorCount, loaded.load.loadErrorCount);
  }
}

TEST(CheckDuplicateNames, LargeGroupsAreFlaggedWhole) {
  LoadedNames loaded;
  for (uint32_t i = 0; i < MAX_FOOTPRINTS; ++i) addLoaded(loaded, i % 2 ? "SAME" : "same");
  checkDuplicateNames(loaded.load, loaded.library);
  EXPECT_EQ(loaded.library.duplicateCount, MAX_FOOTPRINTS);
  EXPECT_EQ(loaded.library.warningCount, 0u);
  for (const auto& footprint : loaded.library.footprints) {
    ASSERT_EQ(footprint->nameFlags, NAME_DUPLICATE | NAME_CASE_MATCH);
  }
}

TEST(LoadLibrary, FlagsNamesAndCarriesErrorsIntoTheFootprints) {
  ScratchDirectory directory("loader");
  writeFile("names.fpl",
            "name: \"R1\"\n  units: MIL\n  n_pins: 0\n\n"
            "name: \"R1\"\n  units: MIL\n  ref_text: 11000 0 0 0 1\n\n"
            "name: \"r1\"\n  units: MIL\n  sel_rect: 1 1\n\n"
            "name: \"\"\n\n"
            "name: \"\"\n\n");
  Library library;
  ASSERT_EQ(loadLibrary("names.fpl", library), 5);
  const auto& fp = library.footprints;
  EXPECT_EQ(fp[0]->nameFlags, NAME_DUPLICATE | NAME_CASE_MATCH);
  EXPECT_EQ(fp[1]->nameFlags, NAME_DUPLICATE | NAME_CASE_MATCH);
  EXPECT_EQ(fp[2]->nameFlags, NAME_CASE_MATCH);
  // Two empty names (each a bad name record) are duplicates of each other.
  EXPECT_EQ(fp[3]->nameFlags, NAME_DUPLICATE | NAME_CASE_MATCH);
  EXPECT_EQ(fp[4]->nameFlags, NAME_DUPLICATE | NAME_CASE_MATCH);
  EXPECT_EQ(fp[0]->errorCount + fp[1]->errorCount, 0u);
  EXPECT_EQ(fp[2]->errorCount, 1u);
  EXPECT_EQ(fp[3]->errorCount, 1u);
  EXPECT_EQ(fp[4]->errorCount, 1u);
  EXPECT_EQ(library.duplicateCount, 4u);
  EXPECT_EQ(library.errorCount, 3u);
  // The case-only match of r1 and the ref_text size warning of the second R1.
  EXPECT_EQ(library.warningCount, 2u);
  std::string messages = fileText(ERROR_LIST_FILE);
  EXPECT_NE(messages.find("(names.fpl - line 7) \"R1\" Warning: Ref text size is over 10 in."),
            std::string::npos)
      << messages;
  EXPECT_NE(messages.find("(names.fpl line 13) bad name record: [name: \"\"]"),
            std::string::npos)
      << messages;
}

// The sanitizers reserve more address space than the limit below allows.
#if defined(__SANITIZE_ADDRESS__)
#define KESTRIN_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIN_UNDER_SANITIZER 1
#endif
#endif

#ifndef KESTRIN_UNDER_SANITIZER
namespace {

// Exits 0 when the file loads as one footprint named END.
void loadWithOneGigabyte(const char* name) {
  struct rlimit limit;
  limit.rlim_cur = limit.rlim_max = rlim_t{1} << 30;
  setrlimit(RLIMIT_AS, &limit);
  Library library;
  std::string path = name;
  int read = loadLibrary(path, library);
  exit(read == 1 && library.footprints[0]->name == "END" ? 0 : 2);
}

}  // namespace

// The file is read through a window that moves along it, so a file larger
// than the memory allowed loads whole: the footprint at its end is found.
TEST(LoadLibraryDeathTest, FileLargerThanMemoryLoads) {
  // Forked at the assertion, so the child never makes a scratch directory of
  // its own (which its exit would leave behind).
  GTEST_FLAG_SET(death_test_style, "fast");
  ScratchDirectory directory("loader");
  {
    platform::File big(fopen("huge.fpl", "w"));
    ASSERT_NE(big, nullptr);
    // Sparse, so no disk is used: 2 GiB of NUL bytes, then the footprint.
    ASSERT_EQ(fseeko(big.get(), off_t{1} << 31, SEEK_SET), 0);
    ASSERT_GT(fputs("\nname: \"END\"\n", big.get()), 0);
  }
  EXPECT_EXIT(loadWithOneGigabyte("huge.fpl"), testing::ExitedWithCode(0), "");
}
#endif

// Each library keeps the error list of its own load: loading another file
// replaces the list file, not what the first library shows.
TEST(LoadLibrary, LibraryKeepsItsOwnErrorList) {
  ScratchDirectory directory("loader");
  writeFile("a.fpl", "name: \"A\"\n  units: MIL\n  sel_rect: 1\n");
  writeFile("b.fpl", "name: \"B\"\n  units: MIL\n  sel_rect: 1 2\n");
  Library a, b;
  ASSERT_EQ(loadLibrary("a.fpl", a), 1);
  ASSERT_EQ(loadLibrary("b.fpl", b), 1);
  EXPECT_TRUE(a.errorListMade);
  EXPECT_EQ(a.errorList, "\n   ** (a.fpl - line 3) \"A\" sel_rect record missing 3 parameters **");
  EXPECT_EQ(b.errorList, "\n   ** (b.fpl - line 3) \"B\" sel_rect record missing 2 parameters **");
  EXPECT_EQ(fileText(ERROR_LIST_FILE), b.errorList);
}

// A record error that stops the reading ends a later load with its line and
// leaves the library empty; at start-up it ends the program.
TEST(LoadLibrary, StoppedLoad) {
  ScratchDirectory directory("loader");
  writeFile("bad.fpl", "name: \"B\"\n  n_pins: 1\n    pin: \"1\" 1 0 0 0\n      bottom_pad: 1 2\n");
  Library library;
  const std::string path = "bad.fpl";
  std::string printed =
      test_support::captured([&] { EXPECT_EQ(loadLibrary(path, library), LOAD_STOPPED); });
  EXPECT_EQ(printed, "\nError 2503: bad fp bottom_pad record\n");
  EXPECT_EQ(library.count(), 0u);
  EXPECT_EXIT(loadLibrary(path, library, LoadStop::EndsProgram), testing::ExitedWithCode(1), "");
}
