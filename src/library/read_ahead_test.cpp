#include "library/read_ahead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "library/fatal.h"
#include "library/loader.h"
#include "library/work_files.h"
#include "testing/fatal_stop.h"
#include "testing/test_support.h"

namespace {

using test_support::ConsoleCapture;
using test_support::fileText;
using test_support::ScratchDirectory;
using test_support::writeFile;

// Settings under which every load of the tests below is read on one thread,
// or cut into parts of about `partBytes` read on four.
ReadAheadSettings oneThread() {
  ReadAheadSettings settings;
  settings.fromBytes = UINT64_MAX;
  return settings;
}

ReadAheadSettings inParts(uint64_t partBytes) {
  ReadAheadSettings settings;
  settings.fromBytes = 0;
  settings.partBytes = partBytes;
  settings.threadBytes = 1;
  settings.partsPerThread = 16;
  settings.threads = 4;
  return settings;
}

class Settings {
 public:
  explicit Settings(const ReadAheadSettings& settings) : previous_(setReadAheadSettings(settings)) {}
  ~Settings() { setReadAheadSettings(previous_); }

 private:
  ReadAheadSettings previous_;
};

// Footprints of every kind the cutting must get right: both units and none
// (the units before carry over), errors that end a footprint, warnings, a
// second name record, a footprint without pins or blank line so that the
// next name line is one of its records, a cut line whose second piece starts
// with "name:", CR LF line ends.
std::string libraryText(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::string text;
  auto line = [&](const std::string& content) {
    text += content;
    text += random() % 7 == 0 ? "\r\n" : "\n";
  };
  for (int i = 0; i < count; ++i) {
    const std::string name = "FP" + std::to_string(i);
    line((random() % 5 == 0 ? " name: \"" : "name: \"") + name + "\"");
    line("author: \"someone\"");
    const unsigned kind = random() % 12;
    if (kind % 4 != 0) line(kind % 2 ? "units: MIL" : "units: NM");
    if (kind == 5) line("units: INCH");
    line(random() % 6 == 0 ? "sel_rect: 10 -20 -10 20" : "sel_rect: -10 -20 10 20");
    line("ref_text: 40 0 30 0 6");
    if (random() % 5 == 0) line("text: \"T\" 20000 1 1 90 6 1 0");
    if (random() % 8 == 0) line("name: \"" + name + "b\"");
    if (random() % 9 == 0) line(std::string(127, 'x') + "name: \"cut\"");
    line("outline_polyline: 8 -5 -5");
    line("  next_corner: 5 -5 0");
    line("  next_corner: 5 5 0");
    line("  close_polyline: 0");
    if (kind == 3) continue;  // no pins and no blank line
    const unsigned pins = random() % 4;
    line("n_pins: " + std::to_string(pins));
    for (unsigned p = 0; p < pins; ++p) {
      line("  pin: \"" + std::to_string(p + 1) + "\" 0 1 2 0");
      line(random() % 10 == 0 ? "    top_pad: 3 0" : "    top_pad: 3 15 30 30 0");
    }
    if (random() % 4 != 0) line("");
  }
  return text;
}

// The text with lines cut, doubled, dropped and run together.
std::string damaged(const std::string& text, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  for (int n = 0; n < 12 && !lines.empty(); ++n) {
    size_t i = random() % lines.size();
    switch (random() % 4) {
      case 0:
        lines[i] = lines[i].substr(0, random() % (lines[i].size() + 1));
        break;
      case 1:
        lines.insert(lines.begin() + static_cast<long>(i), lines[random() % lines.size()]);
        break;
      case 2:
        lines.erase(lines.begin() + static_cast<long>(i));
        break;
      default:
        lines[i] += lines[random() % lines.size()];
        break;
    }
  }
  std::string result;
  for (const std::string& line : lines) result += line;
  return result;
}

// Everything a load leaves.
struct Outcome {
  int result = 0;
  std::string console;
  std::string errorList;
  Library library;
  std::vector<std::string> heard;  // a listener's messages and name lines
};

Outcome load(const std::string& path, const ReadAheadSettings& settings, bool listen) {
  Settings use(settings);
  Outcome outcome;
  ConsoleCapture console;
  if (listen) {
    LoadListener listener;
    listener.onMessage = [&outcome](const LoadMessage& message) {
      outcome.heard.push_back(std::to_string(static_cast<int>(message.severity)) + " " +
                              std::to_string(message.hasLine) + " " + std::to_string(message.line) +
                              " " + std::to_string(message.footprintIndex) + " " +
                              (message.footprint ? message.footprint->name : "-") + " " +
                              message.text);
    };
    listener.onName = [&outcome](int32_t index, uint32_t line) {
      outcome.heard.push_back("name " + std::to_string(index) + " " + std::to_string(line));
    };
    outcome.result = loadLibrary(path, outcome.library, LoadStop::EndsLoad, &listener);
  } else {
    writeFile(ERROR_LIST_FILE, "");
    outcome.result = loadLibrary(path, outcome.library);
    outcome.errorList = fileText(ERROR_LIST_FILE);
  }
  outcome.console = console.text();
  return outcome;
}

void expectSameOutcome(const Outcome& got, const Outcome& want, const std::string& what) {
  EXPECT_EQ(got.result, want.result) << what;
  EXPECT_EQ(got.console, want.console) << what;
  EXPECT_EQ(got.errorList, want.errorList) << what;
  EXPECT_EQ(got.heard, want.heard) << what;
  const Library& a = got.library;
  const Library& b = want.library;
  EXPECT_EQ(a.loadedInPart, b.loadedInPart) << what;
  EXPECT_EQ(a.errorCount, b.errorCount) << what;
  EXPECT_EQ(a.warningCount, b.warningCount) << what;
  EXPECT_EQ(a.duplicateCount, b.duplicateCount) << what;
  ASSERT_EQ(a.count(), b.count()) << what;
  for (uint32_t i = 0; i < a.count(); ++i) {
    SCOPED_TRACE(what + ", footprint " + std::to_string(i));
    test_support::expectSameFootprint(*a.footprints[i], *b.footprints[i]);
  }
}

// Each text read on one thread, then in parts of several sizes (cuts at
// nearly every line, every few footprints, a few in all), with and without a
// listener.
void expectReadAlike(const std::string& text, const std::string& what) {
  writeFile("lib.fpl", text);
  for (bool listen : {false, true}) {
    const Outcome want = load("lib.fpl", oneThread(), listen);
    for (uint64_t partBytes : {uint64_t(1), uint64_t(97), uint64_t(1500)}) {
      expectSameOutcome(load("lib.fpl", inParts(partBytes), listen), want,
                        what + ", parts of " + std::to_string(partBytes) +
                            (listen ? ", listener" : ""));
    }
  }
}

}  // namespace

TEST(ReadAhead, ReadsEveryLibraryAsOneThreadDoes) {
  ScratchDirectory directory("read-ahead");
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const std::string text = libraryText(seed, 120);
    expectReadAlike(text, "library " + std::to_string(seed));
    for (unsigned damage = 0; damage < 6; ++damage) {
      expectReadAlike(damaged(text, seed * 100 + damage),
                      "library " + std::to_string(seed) + " damaged " + std::to_string(damage));
    }
  }
}

TEST(ReadAhead, StopsAtTheFootprintLimitAndAtAnErrorThatStopsTheLoad) {
  ScratchDirectory directory("read-ahead");
  // More footprints than the limit, and exactly as many.
  for (uint32_t count : {MAX_FOOTPRINTS + 300, MAX_FOOTPRINTS}) {
    std::string text;
    for (uint32_t i = 0; i < count; ++i) text += "name: \"n" + std::to_string(i) + "\"\n";
    expectReadAlike(text, std::to_string(count) + " footprints");
  }
  // A bottom pad record too short to read stops the whole load.
  std::string text = libraryText(7, 80);
  const std::string stop = "  pin: \"1\" 0 1 2 0\n    bottom_pad: 1\n";
  text.insert(text.find("n_pins: ", text.size() / 2), "n_pins: 1\n" + stop + "\nname: \"after\"\n");
  expectReadAlike(text, "stopped load");
}

TEST(ReadAhead, FatalStopOnAThreadReadingAheadIsMadeInItsTurn) {
  ScratchDirectory directory("read-ahead");
  // A footprint of many pins after many small ones: its pin array is more
  // than the allocation limit lets the reader have.
  std::string text = libraryText(3, 100);
  std::string pins = "n_pins: 40\n";
  for (int p = 0; p < 40; ++p) pins += "  pin: \"" + std::to_string(p) + "\" 0 1 2 0\n";
  text += "\nname: \"big\"\nunits: MIL\n" + pins + "\n";
  writeFile("lib.fpl", text);
  FatalHandler before = setFatalHandler(throwFatalStop);
  setAllocationLimit(40 * sizeof(Pin) - 1);
  std::string lists[2];
  std::string consoles[2];
  int codes[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    Settings use(run == 0 ? oneThread() : inParts(200));
    ConsoleCapture console;
    Library library;
    writeFile(ERROR_LIST_FILE, "");
    try {
      loadLibrary("lib.fpl", library);
    } catch (const FatalStop& stop) {
      codes[run] = stop.code;
    }
    lists[run] = fileText(ERROR_LIST_FILE);
    consoles[run] = console.text();
  }
  setAllocationLimit(SIZE_MAX);
  setFatalHandler(before);
  EXPECT_NE(codes[0], 0) << lists[0] << consoles[0];
  EXPECT_EQ(codes[1], codes[0]);
  EXPECT_EQ(lists[1], lists[0]);
  EXPECT_EQ(consoles[1], consoles[0]);
}

TEST(ReadAhead, ReadsTheOpenFileNotAnotherOfItsName) {
  ScratchDirectory directory("read-ahead");
  const std::string text = libraryText(5, 120);
  writeFile("open.fpl", text);
  writeFile("other.fpl", libraryText(6, 120));
  const Outcome want = load("open.fpl", oneThread(), false);
  // The stream is the one file; the name the load gives it is another's.
  Settings use(inParts(97));
  Outcome got;
  ConsoleCapture console;
  writeFile(ERROR_LIST_FILE, "");
  got.result = loadOpenedLibrary(platform::openReadableText("open.fpl"), "other.fpl", got.library);
  got.errorList = fileText(ERROR_LIST_FILE);
  got.console = console.text();
  ASSERT_EQ(got.result, want.result);
  ASSERT_EQ(got.library.count(), want.library.count());
  for (uint32_t i = 0; i < got.library.count(); ++i) {
    test_support::expectSameFootprint(*got.library.footprints[i], *want.library.footprints[i]);
  }
}
