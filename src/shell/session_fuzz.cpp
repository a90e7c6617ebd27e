// Fuzzes whole sessions: the input is a command script, run line by line
// against a fresh Session whose open library is the example library, in a
// scratch directory that holds a few more libraries (with errors, duplicates
// and odd records), project files and the font. Commands meet each other's
// results here: Rot of what Add brought in, Save of an extracted cache, For
// blocks over the files Save and Plot wrote, Sort after Ren, and so on.
//
// A line whose first byte is 0x80 or above is built from tables of command
// forms, names, patterns and numbers (see codedLine); any other line is run
// as it is.
//
// Bounds that keep one input fast: the first 50 lines of the input, at most
// 200 lines run (ForEach passes included), no Rot or Add once the open
// library holds more than 128 footprints, and at most three small Plots or Views.
// After the commands, the invariant users rely on: Save As to a fresh name
// either refuses with a message, or writes a file whose fresh load gives back
// every footprint exactly as it was in memory (lengths as the file's number
// format rounds them), compared with the test support's footprint comparison.
//
// Lines that would leave the scratch directory (a word with a path separator
// or "..", except Plot and View switches and patterns) are skipped. Quit ends the
// session as it does at the prompt. Fatal stops are thrown and
// caught, so one input's stop does not end the run. After every input the
// scratch directory is put back as it was set up.
#include <dirent.h>
#include <gtest/gtest-spi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "commands/save.h"
#include "font/stroke_font.h"
#include "library/console.h"
#include "library/fatal.h"
#include "library/loader.h"
#include "library/writer.h"
#include "session/session.h"
#include "shell/command_table.h"
#include "shell/interpreter.h"
#include "shell/line_source.h"
#include "shell/startup.h"
#include "testing/fatal_stop.h"
#include "testing/test_support.h"

namespace {

constexpr size_t MAX_SCRIPT_LINES = 50;
constexpr size_t MAX_LINES_RUN = 200;
constexpr uint32_t MAX_FOOTPRINTS_TO_GROW = 128;
// Plot and View are the slow commands: a few per input, on a library of modest size,
// with few words (with /D every pattern plots its matches again).
constexpr int MAX_PLOTS = 3;
constexpr uint32_t MAX_FOOTPRINTS_TO_PLOT = 48;
constexpr size_t MAX_PLOT_WORDS = 5;
const char* const OPEN_LIBRARY = "parts.fpl";


// Duplicates: exact and case-only, also of names in the open library.
const char* const DUPLICATES_LIBRARY =
    "name: \"R0805\"\n"
    "  units: MIL\n"
    "  sel_rect: -10 -10 10 10\n"
    "  n_pins: 1\n"
    "    pin: \"1\" 0 0 0 0\n"
    "      top_pad: 1 20 0 0 0\n"
    "\n"
    "name: \"r0805\"\n"
    "  units: MIL\n"
    "  sel_rect: -10 -10 10 10\n"
    "\n"
    "name: \"DUP\"\n"
    "  units: NM\n"
    "  sel_rect: 0 0 100000 100000\n"
    "\n"
    "name: \"DUP\"\n"
    "  units: NM\n"
    "  sel_rect: 0 0 100000 100000\n"
    "  text: \"*%\" 0 0 0 0 100000 0 0\n"
    "\n"
    "name: \"dup\"\n"
    "  units: MIL\n";

// Data errors and warnings: reversed rectangles, bad pins, an open quote,
// corners without a polyline, a pin count that is not met.
const char* const ERRORS_LIBRARY =
    "name: \"\"\n"
    "name: \"U\"\n"
    "  units: mil\n"
    "name: \"S\"\n"
    "  sel_rect: 5 0 4 1\n"
    "  outline_polyline: 1 2 3\n"
    "  author: \"x\"\n"
    "\n"
    "name: \"P\"\n"
    "  outline_polyline: 1 2 3\n"
    "    close_polyline: 0\n"
    "    next_corner: 1 2 0\n"
    " name: \"Q\"\n"
    "  n_pins: 4\n"
    "    pin: 1 0 0 0 0\n"
    "    pin: \"2\" 0 0 0 0\n"
    "      top_pad: 0 0 0 0\n"
    "    pin: \"3\n"
    "\tname: \"T\"\n"
    "  n_pins: 3\n"
    "    pin: \"1\" 0 0 0 0\n";

// Odd but readable records: CR LF line ends, blanks and quotes in names,
// every pad kind, arcs, odd angles, an SMT pin without any pad (which Save
// refuses), many corners, and no line end after the last line.
const char* const ODD_LIBRARY =
    "name: \"A B\"\r\n"
    "author: \"odd \\\"quoted\\\" author\"\r\n"
    "  units: MIL\r\n"
    "  sel_rect: -100 -50 100 50\r\n"
    "  ref_text: 50 0 60 3599 5\r\n"
    "  value_text: 40 1 -60 -450 4\r\n"
    "  centroid: 1 10 20 45\r\n"
    "  adhesive: 7 20 30 -30\r\n"
    "  text: \"%*G04\" 30 5 6 271 3 1 9\r\n"
    "  outline_polyline: 8 -100 -50\r\n"
    "    next_corner: 100 -50 0\r\n"
    "    next_corner: 100 50 1\r\n"
    "    next_corner: 90 50 2\r\n"
    "    next_corner: 80 40 3\r\n"
    "    next_corner: 70 30 1\r\n"
    "    close_polyline: 2\r\n"
    "  n_pins: 3\r\n"
    "    pin: \"1\" 40 100 -200 90\r\n"
    "      top_pad: 4 60 20 30 5 1\r\n"
    "      top_mask: 3 64 22 32 0\r\n"
    "      top_paste: 3 50 10 20 1\r\n"
    "      inner_pad: 1 70 0 0 0 7\r\n"
    "      bottom_pad: 4 60 30 30 10\r\n"
    "      bottom_mask: 2 1 2 3 4\r\n"
    "      bottom_paste: 2 5 6 7 8\r\n"
    "    pin: 2 0 1 1 0\r\n"
    "      top_pad: 1 50 0 0 0 6\r\n"
    "    pin: \"3\" 0 5 5 0\r\n"
    "\r\n"
    "name: \"NOPINS\"\r\n"
    "  units: NM\r\n"
    "  sel_rect: 0 0 0 0\r\n"
    "name: \"R0805_ROT_90\"\r\n"
    "  units: MIL\r\n"
    "  sel_rect: -1 -1 1 1";

// A project whose cache ends in the middle of a footprint.
const char* const TRUNCATED_PROJECT =
    "[options]\n"
    "units: MIL\n"
    "\n"
    "[footprints]\n"
    "\n"
    "name: \"HALF\"\n"
    "  units: MIL\n"
    "  sel_rect: -10 -10 10 10\n"
    "  n_pins: 2\n"
    "    pin: \"1\" 0 0 0 0\n";

const char* const PROJECT_WITHOUT_CACHE = "[options]\nunits: MIL\n\n[nets]\n";

std::string g_scratch;
std::string g_home;

struct ScratchFile {
  std::string content;
  mode_t mode = 0644;
  struct stat written = {};
};
std::map<std::string, ScratchFile> g_files;

// A file of the source tree; the fuzzer cannot go on without it.
std::string sourceFile(const std::string& relative) {
  std::string text = test_support::sourceText(relative);
  if (text.empty()) {
    fprintf(stderr, "session_fuzz: cannot read %s\n", relative.c_str());
    abort();
  }
  return text;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mode == b.st_mode &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

void writeScratchFile(const std::string& name, ScratchFile& file) {
  std::string path = g_scratch + "/" + name;
  unlink(path.c_str());
  platform::File stream(fopen(path.c_str(), "wb"));
  if (!stream || fwrite(file.content.data(), 1, file.content.size(), stream.get()) !=
                     file.content.size() ||
      !platform::closeFile(stream)) {
    fprintf(stderr, "session_fuzz: cannot write %s\n", path.c_str());
    abort();
  }
  chmod(path.c_str(), file.mode);
  stat(path.c_str(), &file.written);
}

// Removes whatever the commands created and rewrites what they changed.
void restoreScratch() {
  std::vector<std::string> extra;
  if (DIR* dir = opendir(g_scratch.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != ".." && !g_files.count(name)) extra.push_back(name);
    }
    closedir(dir);
  }
  for (const std::string& name : extra) {
    std::string path = g_scratch + "/" + name;
    // A folder (the KiCad export's .pretty) goes with what it holds.
    std::error_code error;
    if (std::filesystem::remove_all(path, error) == 0 || error) {
      fprintf(stderr, "session_fuzz: cannot remove %s\n", path.c_str());
      abort();
    }
  }
  for (auto& [name, file] : g_files) {
    struct stat now;
    std::string path = g_scratch + "/" + name;
    if (stat(path.c_str(), &now) != 0 || !sameFile(now, file.written)) {
      writeScratchFile(name, file);
    }
  }
}

void removeScratch() {
  if (g_scratch.empty()) return;
  if (DIR* dir = opendir(g_scratch.c_str())) {
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) unlink((g_scratch + "/" + name).c_str());
  }
  rmdir(g_scratch.c_str());
}

void setUpScratch() {
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) abort();
  g_home = cwd;
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrin-session-fuzz-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) abort();
  g_scratch = buffer.data();
  atexit(removeScratch);

  std::string parts = sourceFile("examples/parts.fpl");
  g_files[OPEN_LIBRARY].content = parts;
  g_files["copy.fpl"].content = parts;
  g_files["my lib.fpl"].content = sourceFile("tests/fuzz/reader_fuzz/full.fpl");
  g_files["dups.fpl"].content = DUPLICATES_LIBRARY;
  g_files["errs.fpl"].content = ERRORS_LIBRARY;
  g_files["odd.fpl"].content = ODD_LIBRARY;
  g_files["ro.fpl"].content = DUPLICATES_LIBRARY;
  g_files["ro.fpl"].mode = 0444;
  g_files["empty.fpl"].content = "";
  g_files["board.fpc"].content = sourceFile("examples/board.fpc");
  g_files["half.fpc"].content = TRUNCATED_PROJECT;
  g_files["nocache.fpc"].content = PROJECT_WITHOUT_CACHE;
  g_files[FONT_FILE_NAME].content = sourceFile("data/font.xml");
  for (auto& [name, file] : g_files) writeScratchFile(name, file);

  setenv(FONT_ENV_VARIABLE, g_scratch.c_str(), 1);
  loadStrokeFont();
}

FILE* nullOutput() {
  static FILE* stream = fopen("/dev/null", "w");
  return stream;
}

// The words as the main loop would split them, or none for a line it skips.
Words wordsOf(const std::string& line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  std::string command = line.substr(start);
  size_t comment = command.find(';');
  if (comment != std::string::npos) command.resize(comment);
  return splitArguments(command);
}

bool leavesScratch(const std::string& word) {
  return word.find('/') != std::string::npos || word.find('\\') != std::string::npos ||
         word.find("..") != std::string::npos;
}

bool mayRun(const Session& session, const std::string& line, int& plotsLeft) {
  Words words = wordsOf(line);
  if (words.empty()) return true;
  const Command* command = findCommand(words[0]);
  bool grows = command == commandNamed("Add") || command == commandNamed("Rot");
  if (grows && session.openLibrary.count() > MAX_FOOTPRINTS_TO_GROW) return false;
  // View draws what Plot plots, and costs as much.
  bool plot = command && (command == commandNamed("Plot") || command == commandNamed("View"));
  if (plot) {
    if (plotsLeft == 0 || session.openLibrary.count() > MAX_FOOTPRINTS_TO_PLOT ||
        words.size() > MAX_PLOT_WORDS) {
      return false;
    }
    --plotsLeft;
  }
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    // A Plot switch names no file; a pattern only matches footprint names.
    if (plot) continue;
    if (leavesScratch(w)) return false;
  }
  return true;
}

// Coded lines: a line whose first byte is 0x80 or above is a command built
// from tables, each further byte choosing the next word, so that mutation
// finds command sequences quickly. Other lines are taken as they are.
const char* const COMMANDS[] = {
    "List",   "List %p", "List %l %p", "Test %l", "Open %l", "Add %l %p", "Del %p",
    "Del %p %n", "Clean %p", "Ren %p %p", "Ren %p %p %n", "Sort", "Sort -", "Rot %p %a",
    "Save",   "Save %l", "Extract %e", "Dir", "Dir %l", "For", "End", "Plot",
    "Plot %s %p", "Plot %p %p", "Plot %s %s %p", "View", "View %s %p", "Help", "%t"};
const char* const LIBRARIES[] = {
    "parts", "copy.fpl", "\"my lib\"", "dups", "errs", "odd", "ro", "empty", "board.fpc",
    "missing", "new", "x.fpl", "font.xml", "KestrinTempLib.fpt", "KestrinErrList.txt",
    "KestrinDirList.txt", "KestrinCmdList.txt", "parts.fpl.bak", "$", "@", "x#", "*", "x*"};
const char* const PATTERNS[] = {
    "*", "R*", "R0805", "r0805", "SOIC-8", "?0805", "DUP", "dup", "\"A B\"", "NOPINS",
    "*_ROT_*", "R0805_ROT_90", "TP40-BOTTOM", "S*", "U", "\"\"", "$", "@", "#", "N#",
    // 130 characters, longer than a footprint name may be
    ("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ"
     "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ")};
const char* const NUMBERS[] = {"1", "2", "3", "0", "-1", "4294967297", "x", "#"};
const char* const ANGLES[] = {"90", "45", "-45.5", "180", "360", "0", "1e308", "nan", "-0.001",
                              "x", "#"};
const char* const PROJECTS[] = {"board", "half", "nocache", "missing", "parts.fpl", "$", "@"};
const char* const SWITCHES[] = {"/D", "/W3", "/W0.01", "/W1e300", "/W", "/?", "/X", "/d"};
const char* const TEXTS[] = {"", "; comment", "l", "LX", "\"\"", "Fo", "en", "d", "?"};

template <size_t N>
const char* pick(const char* const (&table)[N], const uint8_t*& at, const uint8_t* end) {
  unsigned choice = at < end ? *at++ : 0;
  return table[choice % N];
}

std::string codedLine(const uint8_t* at, const uint8_t* end) {
  std::string line;
  const char* form = pick(COMMANDS, at, end);
  for (const char* c = form; *c; ++c) {
    if (*c != '%') {
      line += *c;
      continue;
    }
    switch (*++c) {
      case 'l': line += pick(LIBRARIES, at, end); break;
      case 'p': line += pick(PATTERNS, at, end); break;
      case 'n': line += pick(NUMBERS, at, end); break;
      case 'a': line += pick(ANGLES, at, end); break;
      case 'e': line += pick(PROJECTS, at, end); break;
      case 's': line += pick(SWITCHES, at, end); break;
      case 't': line += pick(TEXTS, at, end); break;
    }
  }
  return line;
}

std::string scriptOf(const uint8_t* data, size_t size) {
  std::string script;
  const uint8_t* end = data + size;
  for (size_t lines = 0; data < end && lines < MAX_SCRIPT_LINES; ++lines) {
    const uint8_t* lineEnd = std::find(data, end, '\n');
    if (*data >= 0x80) {
      script += codedLine(data + 1, lineEnd);
    } else {
      script.append(reinterpret_cast<const char*>(data), lineEnd - data);
    }
    script += '\n';
    data = lineEnd == end ? end : lineEnd + 1;
  }
  return script;
}

const char* const ROUND_TRIP_FILE = "kestrin-round-trip.fpl";

// What the file holds of a length: its number as written, read back in the
// footprint's unit.
double readBack(double inches, bool mil) {
  std::string text = formatNumber(inches * (mil ? INCH_TO_MIL : INCH_TO_NM));
  return strtod(text.c_str(), nullptr) * (mil ? MIL_TO_INCH : NM_TO_INCH);
}

[[noreturn]] void roundTripFailure(const std::string& what) {
  fprintf(stderr, "session_fuzz: Save did not round-trip: %s\n", what.c_str());
  abort();
}

void checkSaveReadsBack(Session& session) {
  unlink(ROUND_TRIP_FILE);
  const Library& library = session.openLibrary;
  std::string printed;
  {
    test_support::MemoryStream console;
    FILE* previous = consoleStream();
    setConsoleStream(console.stream());
    Words words = {"Save", ROUND_TRIP_FILE};
    saveCommand(session, words);
    setConsoleStream(previous);
    printed = console.text();
  }
  if (printed.find("save complete") == std::string::npos) {
    if (printed.empty()) roundTripFailure("Save wrote nothing and said nothing");
    return;
  }
  Library reloaded;
  std::string path = ROUND_TRIP_FILE;
  int read = loadLibrary(path, reloaded);
  if (read < 0 || static_cast<uint32_t>(read) != library.count()) {
    roundTripFailure("the file holds " + std::to_string(read) + " footprints, the library " +
                     std::to_string(library.count()));
  }
  if (reloaded.errorCount != 0) roundTripFailure("the file reads with data errors");
  testing::TestPartResultArray failures;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
    for (uint32_t i = 0; i < library.count(); ++i) {
      Footprint want = *library.footprints[i];
      const Footprint& got = *reloaded.footprints[i];
      // Derived, not stored: the name checks are made again by the load, and
      // a footprint without a units record is written in NM.
      want.nameFlags = got.nameFlags;
      const bool mil = want.units == UNITS_MIL;
      if (!mil) want.units = UNITS_NM;
      test_support::expectSameFootprint(got, want, {[mil](double x) { return readBack(x, mil); }});
    }
  }
  if (failures.size() > 0) roundTripFailure(failures.GetTestPartResult(0).message());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Crash files go where the run started, not into the scratch directory.
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) {
    bool hasPrefix = false;
    for (int i = 1; i < *argc; ++i) {
      if (strncmp((*argv)[i], "-artifact_prefix=", 17) == 0) hasPrefix = true;
    }
    if (!hasPrefix) {
      static std::vector<char*> args;
      static std::string prefix = std::string("-artifact_prefix=") + cwd + "/";
      args.assign(*argv, *argv + *argc);
      args.push_back(&prefix[0]);
      args.push_back(nullptr);
      *argc = static_cast<int>(args.size() - 1);
      *argv = args.data();
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    // KESTRIN_FUZZ_VERBOSE=1 shows what the commands print (to replay a find).
    const char* verbose = getenv("KESTRIN_FUZZ_VERBOSE");
    setConsoleStream(verbose && *verbose == '1' ? stdout : nullOutput());
    setUpScratch();
    setFatalHandler(throwFatalStop);
    setAllocationLimit(64u << 20);
    return true;
  }();
  (void)ready;

  if (chdir(g_scratch.c_str()) != 0) abort();
  // Every input starts with the plain work file names, none of them made.
  tagWorkFiles("");
  {
    Session session;
    std::string library = OPEN_LIBRARY;
    if (loadLibrary(library, session.openLibrary) <= 0) abort();
    setLibraryNames(session, session.openLibrary.path);
    // Questions the script does not answer by itself find the keyboard ended.
    session.keyboardEnded = true;

    std::string script = scriptOf(data, size);
    if (!script.empty()) {
      session.commandSource.reset(fmemopen(&script[0], script.size(), "r"));
      if (!session.commandSource) abort();
    }
    bool stopped = false;
    try {
      int plotsLeft = MAX_PLOTS;
      size_t linesRun = 0;
      runSession(session, [&](Session& running, const std::string& line) {
        if (++linesRun >= MAX_LINES_RUN) running.quitRequested = true;
        return mayRun(running, line, plotsLeft);
      });
    } catch (const FatalStop&) {
      stopped = true;
    }
    if (!stopped) {
      try {
        checkSaveReadsBack(session);
      } catch (const FatalStop&) {
      }
    }
    session.commandSource.reset();
    session.dirListStream.reset();
    session.cmdListStream.reset();
    outFlush();
  }
  restoreScratch();
  if (chdir(g_home.c_str()) != 0) abort();
  return 0;
}
