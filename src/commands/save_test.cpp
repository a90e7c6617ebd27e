/*
 * Runs saveCommand on real files in a scratch directory and checks what it prints, which files it
 * leaves and what becomes of the open library. The fixture sets up a library of one footprint that
 * differs from its file, and save() turns an optional name into a command and returns the captured
 * output. Expected file contents come from the library writer itself, so the tests fix when and
 * where a library is written, not its format. Failures are brought about by injected write faults
 * and, in one test, by a file size limit in a child process.
 */
#include "commands/save.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>

#include "library/writer.h"
#include "platform/platform.h"
#include "testing/test_support.h"

namespace {

using test_support::captured;
using test_support::exists;
using test_support::fileText;
using test_support::writeFile;

// Uses the same writer as Save, so comparing this text with a file holds whatever the line format
// is.
std::string libraryText(const Library& library) {
  test_support::MemoryStream out;
  writeLibrary(out.stream(), library);
  return out.text();
}

// A session whose open library was loaded from <dir>/lib.fpl and changed
// since; the file on disk holds the older text "old library".
class SaveTest : public testing::Test {
 public:
  void SetUp() override {
    scratch.emplace("save", test_support::ScratchDirectory::Stay);
    ASSERT_TRUE(scratch->ready());
    dir = scratch->path();
    libPath = dir + "/lib.fpl";
    backupPath = libPath + ".bak";
    writeFile(libPath, "old library");
    Library& library = session.openLibrary;
    library.path = libPath;
    // Must be nonzero, or a plain Save would stop at "unchanged" before it reaches any file.
    library.changed = 1;
    library.footprints.push_back(std::make_unique<Footprint>());
    library.footprints[0]->name = "R1";
    library.footprints[0]->units = UNITS_MIL;
    session.libraryFileName = "lib.fpl";
    session.libraryDirectory = dir + "/";
    // Reads `answer` when the question comes, so a test can change it between two saves. The
    // recorded questions also let a test show that nothing was asked.
    session.confirm = [this](const std::string& question) {
      questions.push_back(question);
      return answer;
    };
  }
  void TearDown() override { scratch.reset(); }

  // Gives each row of a table a fresh start within one test. The session is replaced before SetUp
  // runs, since SetUp appends a footprint and would otherwise leave two. `answer` keeps its value.
  void restart() {
    TearDown();
    questions.clear();
    session = Session();
    SetUp();
  }

  // With dir "/tmp/a", "@/x" becomes "/tmp/a/x". Tables need this because they are built before
  // restart() makes the directory that a row runs in.
  std::string inDir(const std::string& text) const {
    std::string result;
    for (char c : text) result += c == '@' ? dir : std::string(1, c);
    return result;
  }

  // The first word is the command itself and the second the file name. An empty name is left out,
  // which makes it a plain Save; any other name makes it a Save As.
  std::string save(const std::string& name = "") {
    Words words = {"Save"};
    if (!name.empty()) words.push_back(name);
    return captured([&] { saveCommand(session, words); });
  }

  // Makes the one pin of the library an SMT pin with no pad at all.
  void makeUnwritable() {
    session.openLibrary.footprints[0]->pins.resize(1);
    session.openLibrary.footprints[0]->pins[0].name = "3";
  }

  // Optional so that TearDown can end the directory and SetUp can build another within the same
  // test.
  std::optional<test_support::ScratchDirectory> scratch;
  Session session;
  std::string dir, libPath, backupPath;
  std::vector<std::string> questions;
  bool answer = true;
};

// Two generations are kept: the previous library file takes the backup's name, and the text "older
// backup" is gone.
TEST_F(SaveTest, PlainSaveKeepsThePreviousFileAsBackup) {
  writeFile(backupPath, "older backup");
  EXPECT_EQ(save(), "\n  save complete\n");
  EXPECT_EQ(fileText(backupPath), "old library");
  EXPECT_EQ(fileText(libPath), libraryText(session.openLibrary));
  EXPECT_EQ(session.openLibrary.changed, 0);
  // Nothing changed since: a second Save does nothing.
  EXPECT_EQ(save(), "\n  lib.fpl unchanged, nothing done.\n");
  // Had the second Save written anything, the backup would now hold the new text.
  EXPECT_EQ(fileText(backupPath), "old library");
}

// Each row prepares one reason to refuse, then the loop checks that files, library state and
// questions are as they were. Some rows also fix the order of the checks: the data error row gives
// a name, which shows that errors stop Save As too.
TEST_F(SaveTest, RefusalsChangeNothing) {
  // In `name` and `printed`, "@" stands for the test's directory.
  struct Case {
    const char* what;
    // Runs after restart(), so it changes fresh files and a fresh session.
    std::function<void(SaveTest&)> prepare;
    std::string name;
    std::string printed;
  } cases[] = {
      {"empty library", [](SaveTest& t) { t.session.openLibrary.footprints.clear(); }, "",
       "\n  Library is empty, nothing to save!"},
      {"one data error", [](SaveTest& t) { t.session.openLibrary.errorCount = 1; }, "@/x",
       "\n  1 error remains, Save disabled\n"},
      {"three data errors", [](SaveTest& t) { t.session.openLibrary.errorCount = 3; }, "",
       "\n  3 errors remain, Save disabled\n"},
      {"read-only library",
       [](SaveTest& t) { t.session.openLibrary.attributes = ATTRIBUTE_READ_ONLY; }, "",
       "\n  lib.fpl is Read-Only, save to a new name\n"},
      {"unchanged", [](SaveTest& t) { t.session.openLibrary.changed = 0; }, "",
       "\n  lib.fpl unchanged, nothing done.\n"},
      {"old backup read-only",
       [](SaveTest& t) {
         // Written before the mode changes, since an ordinary user cannot open a read-only file
         // for writing.
         writeFile(t.backupPath, "older backup");
         chmod(t.backupPath.c_str(), 0444);
       },
       "", "\n  Can't delete old backup @/lib.fpl.bak"},
      {"library file gone, old backup kept",
       [](SaveTest& t) {
         // With the library file missing, the backup may be the last copy, so the refusal has to
         // come before the backup is removed.
         remove(t.libPath.c_str());
         writeFile(t.backupPath, "older backup");
       },
       "", "\n  Rename failed!"},
      {"library loaded in part", [](SaveTest& t) { t.session.openLibrary.loadedInPart = true; },
       "", "\n  Only part of lib.fpl was loaded, save to a new name\n"},
      {"SMT pin without any pad", [](SaveTest& t) { t.makeUnwritable(); }, "",
       "\n  SMT pin without any pad: \"R1\" pin \"3\", nothing saved\n"},
      {"Save As, SMT pin without any pad, over an existing file",
       [](SaveTest& t) {
         // The library is checked before the target is probed, so no question comes up although
         // other.fpl exists.
         t.makeUnwritable();
         writeFile(t.dir + "/other.fpl", "other");
       },
       "@/other", "\n  SMT pin without any pad: \"R1\" pin \"3\", nothing saved\n"},
      {"name longer than a name line holds",
       [](SaveTest& t) { t.session.openLibrary.footprints[0]->name = std::string(121, 'N'); },
       "@/new",
       "\n  \"" + std::string(121, 'N') +
           "\" name record is too long for a library line, nothing saved\n"},
      {"pad record longer than a line",
       [](SaveTest& t) {
         Footprint& f = *t.session.openLibrary.footprints[0];
         f.pins.resize(2);
         f.pins[0].name = "1";
         // Pin 1 has no pad, so it needs a hole: otherwise it would be refused as an SMT pin
         // without any pad, and the pad record of pin 2 would not be reached.
         f.pins[0].holeDiameter = f.pins[1].holeDiameter = 0.04;
         f.pins[1].name = "2";
         f.pins[1].hasTopPad = 1;
         f.pins[1].pads.slot(SLOT_TOP_PAD) = test_support::pad(SHAPE_ROUND, 1e100, 1e100);
       },
       "", "\n  \"R1\" pin \"2\" top_pad record is too long for a library line, nothing saved\n"},
      {"Save As to the library's own path", [](SaveTest&) {}, "@/lib", "\n  Names match!"},
      {"Save As into a missing directory", [](SaveTest&) {}, "@/missing/new",
       "\n  Open failed!"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    c.prepare(*this);
    // Taken after prepare(), so the changes a row makes itself count as the state to be kept.
    bool backupThere = exists(backupPath);
    std::string backupBefore = backupThere ? fileText(backupPath) : "";
    bool libraryThere = exists(libPath);
    int changedBefore = session.openLibrary.changed;

    // Both texts are expanded only now, when `dir` names the directory made by restart().
    EXPECT_EQ(save(inDir(c.name)), inDir(c.printed));
    EXPECT_EQ(session.openLibrary.path, libPath);
    EXPECT_EQ(session.libraryFileName, "lib.fpl");
    EXPECT_EQ(session.openLibrary.changed, changedBefore);
    EXPECT_EQ(exists(libPath), libraryThere);
    // Where the row removed the library file there is no text to compare; the check above shows
    // that Save did not create one.
    if (libraryThere) {
      EXPECT_EQ(fileText(libPath), "old library");
    }
    EXPECT_EQ(exists(backupPath), backupThere);
    if (backupThere) {
      EXPECT_EQ(fileText(backupPath), backupBefore);
    }
    EXPECT_TRUE(questions.empty());
  }
}

// savePath holds 127 characters: the Save As name with its extension, or the
// library path with ".bak".
TEST_F(SaveTest, SavePathLimit) {
  std::string prefix = dir + "/";
  // The name without extension gets 123 characters, and ".fpl" brings it to 127. A prefix of 23
  // characters is followed by 100 times "n". The prefix must stay below 119 characters, or the
  // unsigned subtractions here and further down leave no name or wrap around.
  std::string longest = prefix + std::string(127 - prefix.size() - 4, 'n');
  // One character more makes 128 with the extension, the first length refused.
  EXPECT_EQ(save(longest + "n"), "\n  Name too long, 127 characters at most!");
  EXPECT_FALSE(exists(longest + "n.fpl"));
  EXPECT_EQ(session.openLibrary.path, libPath);
  EXPECT_EQ(save(longest), "\n  save complete\n");
  EXPECT_EQ(session.openLibrary.path, longest + ".fpl");

  // Now the library path has 127 characters: no room for ".bak".
  session.openLibrary.changed = 1;
  // 127 characters and the 4 of ".bak" make 131, over the limit, and the library stays marked as
  // changed.
  EXPECT_EQ(save(), "\n  Backup name too long, save to a new name\n");
  EXPECT_EQ(session.openLibrary.changed, 1);
  EXPECT_EQ(fileText(longest + ".fpl"), libraryText(session.openLibrary));

  // 119 characters and ".fpl" make 123, so the backup name comes to exactly 127 and is still
  // accepted.
  std::string fits = prefix + std::string(123 - prefix.size() - 4, 'b') + ".fpl";
  EXPECT_EQ(save(fits), "\n  save complete\n");
  // The Save As cleared the mark; without setting it again the plain Save would do nothing and
  // make no backup.
  session.openLibrary.changed = 1;
  EXPECT_EQ(save(), "\n  save complete\n");
  EXPECT_TRUE(exists(fits + ".bak"));
}

TEST_F(SaveTest, SaveAsMakesTheNewFileTheLibraryFile) {
  session.openLibrary.changed = 0;  // Save As writes also an unchanged library
  // A plain Save would refuse this library. Save As takes over the attributes of the new file,
  // which the plain Save at the end depends on.
  session.openLibrary.attributes = ATTRIBUTE_READ_ONLY;
  std::string target = dir + "/out/x";
  mkdir((dir + "/out").c_str(), 0755);
  EXPECT_EQ(save(target), "\n  save complete\n");
  EXPECT_EQ(fileText(target + ".fpl"), libraryText(session.openLibrary));
  EXPECT_EQ(session.openLibrary.path, target + ".fpl");
  EXPECT_EQ(session.libraryFileName, "x.fpl");
  // The session's directory does not follow the library into "out"; only the path and the file
  // name change.
  EXPECT_EQ(session.libraryDirectory, dir + "/");
  EXPECT_EQ(fileText(libPath), "old library");
  EXPECT_FALSE(exists(backupPath));
  EXPECT_TRUE(questions.empty());

  // The new file is writable, so a later plain Save replaces it with a backup.
  session.openLibrary.changed = 1;
  EXPECT_EQ(save(), "\n  save complete\n");
  EXPECT_TRUE(exists(target + ".fpl.bak"));
}

TEST_F(SaveTest, SaveAsOntoAnExistingFileAsksFirst) {
  std::string target = dir + "/other.fpl";
  writeFile(target, "other");
  answer = false;
  // A "no" ends the command without a message and leaves both the file and the library's path
  // alone.
  EXPECT_EQ(save(target), "");
  EXPECT_EQ(questions, std::vector<std::string>{target + " exists, replace?"});
  EXPECT_EQ(fileText(target), "other");
  EXPECT_EQ(session.openLibrary.path, libPath);
  EXPECT_EQ(session.openLibrary.changed, 1);

  answer = true;
  EXPECT_EQ(save(target), "\n  save complete\n");
  EXPECT_EQ(fileText(target), libraryText(session.openLibrary));
  EXPECT_EQ(session.libraryFileName, "other.fpl");

  // The comparison with the library path is exact: another case is another
  // name, so it comes to the question.
  session.openLibrary.path = libPath;
  // A separate file from lib.fpl only where file names are case-sensitive.
  writeFile(dir + "/LIB.fpl", "upper");
  questions.clear();
  answer = false;
  EXPECT_EQ(save(dir + "/LIB"), "");
  EXPECT_EQ(questions, std::vector<std::string>{dir + "/LIB.fpl exists, replace?"});
}

// `answer` is true here, so a question would have been accepted; the refusal has to come before
// it. The file can still be read, so it is the attribute that decides.
TEST_F(SaveTest, SaveAsOntoAReadOnlyFileIsRefused) {
  std::string target = dir + "/ro.fpl";
  writeFile(target, "read only");
  chmod(target.c_str(), 0444);
  EXPECT_EQ(save(target), "\n  " + target + " exists and is Read-Only, can't replace\n");
  EXPECT_EQ(fileText(target), "read only");
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(session.openLibrary.path, libPath);
}

// A few kilobytes in several footprints. Faults make the stream unbuffered,
// so they reach the writer in the middle of its output.
void makeLarger(Library& library) {
  for (int f = 0; f < 4; ++f) {
    Footprint& footprint = test_support::addFootprint(library, "F" + std::to_string(f));
    footprint.units = UNITS_MIL;
    footprint.pins.resize(8);
    for (size_t i = 0; i < footprint.pins.size(); ++i) {
      footprint.pins[i].name = std::to_string(i + 1);
      footprint.pins[i].holeDiameter = 0.04;
      footprint.pins[i].pads.slot(SLOT_TOP_PAD) = test_support::pad(SHAPE_ROUND, 0.06);
    }
  }
}

// Breaks the save at each byte of the output, at the sync and at the rename, for a plain Save and
// both kinds of Save As. After each fault the target must hold its old text and no partial file
// may remain. The same session then saves successfully, with and without hard links.
TEST_F(SaveTest, AFaultAtAnyPointLeavesAWholeLibraryUnderItsName) {
  makeLarger(session.openLibrary);
  // Stays valid for the whole test, since no save changes the footprints. Its length sets how many
  // write faults there are.
  const std::string newText = libraryText(session.openLibrary);
  const std::string other = dir + "/other.fpl";

  struct Fault {
    std::string what;
    platform::WriteFaults faults;
  };
  std::vector<Fault> faults;
  // The last value lets through all but the final byte. A limit equal to the full size would not
  // fail at all.
  for (size_t n = 0; n < newText.size(); ++n) {
    Fault fault{"writes failing after " + std::to_string(n) + " bytes", {}};
    fault.faults.failWritesAfter = static_cast<long long>(n);
    faults.push_back(fault);
  }
  faults.push_back({"failing sync", {}});
  faults.back().faults.failSync = true;
  faults.push_back({"failing rename", {}});
  faults.back().faults.failRename = true;
  // Repeated without hard links, so that a failing rename is checked under both settings used by
  // the successful saves below.
  faults.push_back({"failing rename without hard links", {}});
  faults.back().faults.failRename = true;
  faults.back().faults.noHardLinks = true;

  enum Mode { PLAIN, SAVE_AS_REPLACING, SAVE_AS_NEW };
  for (Mode mode : {PLAIN, SAVE_AS_REPLACING, SAVE_AS_NEW}) {
    SCOPED_TRACE(mode == PLAIN               ? "plain Save"
                 : mode == SAVE_AS_REPLACING ? "Save As onto an existing file"
                                             : "Save As to a new file");
    const bool plain = mode == PLAIN;
    const std::string target = plain ? libPath : mode == SAVE_AS_REPLACING ? other : dir + "/new.fpl";
    // Each mode starts from the same three files.
    writeFile(libPath, "old library");
    writeFile(backupPath, "older backup");
    writeFile(other, "other library");
    const std::string targetBefore = fileText(target);
    // For Save As to a new file, this list is what shows that a failed save left no new.fpl
    // behind.
    const std::vector<std::string> names = test_support::fileNames(dir);
    for (const Fault& fault : faults) {
      // Needed for each fault: a plain Save with a failing rename has already removed the backup,
      // and the next fault would start without it.
      writeFile(backupPath, "older backup");
      platform::setWriteFaults(fault.faults);
      std::string printed = save(plain ? "" : target);
      // Cleared before the checks, because a failing ASSERT leaves the test at once and would skip
      // a later reset.
      platform::setWriteFaults({});
      bool renaming = fault.faults.failRename;
      // Only the plain Save has a message of its own for the rename. Save As reports a failed
      // rename as a failed write, and a failed sync counts as a write failure in both.
      std::string expected = plain && renaming ? "\n  Rename failed!" : "\n  Write failed!";
      // One message per fault, and only the first difference: there are
      // thousands of them.
      ASSERT_EQ(printed, expected) << fault.what;
      ASSERT_EQ(fileText(target), targetBefore) << fault.what;
      ASSERT_EQ(fileText(libPath), "old library") << fault.what;
      // A rename failing after the old backup was removed: the library file
      // is as it was, the old backup is gone.
      std::vector<std::string> left = names;
      if (plain && renaming) left.erase(std::find(left.begin(), left.end(), "lib.fpl.bak"));
      ASSERT_EQ(test_support::fileNames(dir), left) << fault.what;
      ASSERT_EQ(session.openLibrary.path, libPath) << fault.what;
      ASSERT_EQ(session.openLibrary.changed, 1) << fault.what;
      // A write fault comes before the old backup is removed, so the backup must be intact.
      if (plain && !renaming) {
        ASSERT_EQ(fileText(backupPath), "older backup") << fault.what;
      }
    }
  }

  for (bool hardLinks : {true, false}) {
    SCOPED_TRACE(hardLinks ? "with hard links" : "without hard links");
    writeFile(libPath, "old library");
    writeFile(backupPath, "older backup");
    session.openLibrary.path = libPath;
    // The first round clears the mark, so the second would otherwise stop at "unchanged".
    session.openLibrary.changed = 1;
    platform::WriteFaults faults;
    faults.noHardLinks = !hardLinks;
    platform::setWriteFaults(faults);
    EXPECT_EQ(save(), "\n  save complete\n");
    platform::setWriteFaults({});
    EXPECT_EQ(fileText(libPath), newText);
    EXPECT_EQ(fileText(backupPath), "old library");
    // other.fpl is left from the loop above; any further name would be a leftover of a failed or
    // finished save.
    EXPECT_EQ(test_support::fileNames(dir),
              (std::vector<std::string>{"lib.fpl", "lib.fpl.bak", "other.fpl"}));
  }
}

TEST_F(SaveTest, TheReplacedFileKeepsItsModeBits) {
  std::string other = dir + "/other.fpl";
  writeFile(other, "other library");
  chmod(other.c_str(), 0640);
  // Differs from the other file's mode, so bits taken from the wrong file would show.
  chmod(libPath.c_str(), 0604);
  EXPECT_EQ(save(), "\n  save complete\n");
  session.openLibrary.changed = 1;
  EXPECT_EQ(save(other), "\n  save complete\n");
  struct stat st;
  ASSERT_EQ(stat(libPath.c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  ASSERT_EQ(stat(other.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Uses a limit of the operating system in place of injected faults, so the failure comes from a
// real write.
TEST_F(SaveTest, PlainSaveWriteFailureTouchesNoFile) {
  writeFile(backupPath, "older backup");
  // Enough pins for more than one block of output.
  session.openLibrary.footprints[0]->pins.resize(200);
  // The pins have no pads; without a hole they would be refused before anything is written.
  for (Pin& pin : session.openLibrary.footprints[0]->pins) pin.holeDiameter = 0.04;
  // In a child process: files may grow to 1 KiB only, and the writes past it
  // fail instead of ending the process.
  auto saveWithSizeLimit = [this] {
    // By default this signal ends the process. Once it is ignored, the write returns an error that
    // Save can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    // Lowering the hard limit cannot be undone by an ordinary process, hence the child.
    limit.rlim_cur = limit.rlim_max = 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string printed = save();
    // The exit code carries the result back, as the parent's session is a separate copy. The
    // parent can check only the files itself.
    exit(printed == "\n  Write failed!" && session.openLibrary.changed == 1 ? 0 : 2);
  };
  EXPECT_EXIT(saveWithSizeLimit(), testing::ExitedWithCode(0), "");
  EXPECT_EQ(fileText(libPath), "old library");
  EXPECT_EQ(fileText(backupPath), "older backup");
  EXPECT_EQ(test_support::fileNames(dir), (std::vector<std::string>{"lib.fpl", "lib.fpl.bak"}));
}

// Save As writes a library cut at the footprint limit whole under its new
// name, which is then the library's file.
TEST_F(SaveTest, LibraryLoadedInPartSavesToANewName) {
  // With this mark a plain Save is refused, so the later one succeeds only because Save As clears
  // it.
  session.openLibrary.loadedInPart = true;
  std::string target = dir + "/whole.fpl";
  EXPECT_EQ(save(target), "\n  save complete\n");
  EXPECT_EQ(fileText(target), libraryText(session.openLibrary));
  EXPECT_FALSE(session.openLibrary.loadedInPart);
  session.openLibrary.changed = 1;
  EXPECT_EQ(save(), "\n  save complete\n");
  // The plain Save went to whole.fpl; the file that was loaded only in part keeps all its data.
  EXPECT_EQ(fileText(libPath), "old library");
}

}  // namespace
