// Helpers shared by the unit tests: streams and console output kept in
// memory, a scratch directory of their own, whole files written and read,
// and small library builders.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "library/console.h"
#include "library/footprint.h"
#include "library/work_files.h"
#include "platform/platform.h"

namespace test_support {

// A stream that writes into memory; closed and freed at the end.
class MemoryStream {
 public:
  MemoryStream() : stream_(open_memstream(&buffer_, &size_)) { EXPECT_NE(stream_, nullptr); }
  ~MemoryStream() {
    close();
    free(buffer_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  FILE* stream() const { return stream_.get(); }

  // Hands the stream to an owner that closes it, such as a plot's layer
  // file. The owner must flush it before text() is read and must go before
  // this MemoryStream does.
  platform::File handOver() { return std::move(stream_); }

  // Everything written so far (all of it, once closed).
  std::string text() {
    if (stream_) fflush(stream_.get());
    return buffer_ ? std::string(buffer_, size_) : std::string();
  }
  // The text so far, which is then forgotten: the next call sees only what
  // comes after.
  std::string take() {
    std::string written = text();
    if (stream_) fseek(stream_.get(), 0, SEEK_SET);
    size_ = 0;
    return written;
  }
  void close() { stream_.reset(); }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  platform::File stream_;
};

// A temporary file holding `text`, read from its start.
inline platform::File textStream(const std::string& text) {
  platform::File stream(tmpfile());
  EXPECT_NE(stream, nullptr);
  if (!stream) return stream;
  fwrite(text.data(), 1, text.size(), stream.get());
  rewind(stream.get());
  return stream;
}

// Sends the console into memory while it lives; then gives back the console
// it found.
class ConsoleCapture {
 public:
  ConsoleCapture() : previous_(consoleStream()) { setConsoleStream(memory_.stream()); }
  ~ConsoleCapture() { setConsoleStream(previous_ == stdout ? nullptr : previous_); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string text() { return memory_.text(); }
  std::string take() { return memory_.take(); }

 private:
  MemoryStream memory_;
  FILE* previous_;
};

// What `run` wrote to the console.
inline std::string captured(const std::function<void()>& run) {
  ConsoleCapture console;
  run();
  return console.text();
}

// A fresh directory /tmp/kestrin-<name>-XXXXXX, removed with everything in it
// at the end. Unless told to stay, it is the working directory meanwhile,
// so that the work files a command writes there (the error list and the
// others) never meet another test's; the work files start and end with
// their plain names, none of them made.
class ScratchDirectory {
 public:
  enum Where { Enter, Stay };

  explicit ScratchDirectory(const std::string& name, Where where = Enter) : stay_(where == Stay) {
    tagWorkFiles("");
    std::string pattern = "/tmp/kestrin-" + name + "-XXXXXX";
    if (!mkdtemp(&pattern[0])) {
      ADD_FAILURE() << "mkdtemp " << pattern << " failed";
      return;
    }
    path_ = pattern;
    if (stay_) return;
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) {
      ADD_FAILURE() << "getcwd failed";
      return;
    }
    previous_ = here;
    entered_ = chdir(path_.c_str()) == 0;
    EXPECT_TRUE(entered_) << "chdir " << path_;
  }
  ~ScratchDirectory() {
    tagWorkFiles("");
    if (entered_) {
      EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
    if (path_.empty()) return;
    // Tests may leave read-only files and folders behind.
    std::string command = "chmod -R u+w '" + path_ + "' && rm -rf '" + path_ + "'";
    EXPECT_EQ(system(command.c_str()), 0);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Made (and entered, unless told to stay).
  bool ready() const { return !path_.empty() && (stay_ || entered_); }
  const std::string& path() const { return path_; }

  // Writes `text` to the file `name` in the directory.
  void write(const std::string& name, const std::string& text) const;

 private:
  std::string path_;
  std::string previous_;
  bool stay_;
  bool entered_ = false;
};

// The work file made with `text` in it, as the command that writes it would.
inline void writeWorkFile(WorkFile file, const std::string& text) {
  platform::File stream = createWorkFile(file);
  ASSERT_NE(stream, nullptr);
  fputs(text.c_str(), stream.get());
  EXPECT_TRUE(platform::closeFile(stream));
}

// While it lives, no file can grow past `bytes`: a write beyond fails as it
// does on a full disk (EFBIG rather than ENOSPC), also for root.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousSignal_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    struct rlimit limit = previous_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previousSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit previous_;
  void (*previousSignal_)(int);
};

// While it lives, the working directory is a folder that was removed, so
// that no file can be created in it, also by root.
class RemovedFolder {
 public:
  RemovedFolder() {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) {
      ADD_FAILURE() << "getcwd failed";
      return;
    }
    previous_ = here;
    EXPECT_EQ(mkdir("removed", 0755), 0);
    EXPECT_EQ(chdir("removed"), 0);
    EXPECT_EQ(rmdir((previous_ + "/removed").c_str()), 0);
  }
  ~RemovedFolder() {
    if (!previous_.empty()) {
      EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
  }
  RemovedFolder(const RemovedFolder&) = delete;
  RemovedFolder& operator=(const RemovedFolder&) = delete;

 private:
  std::string previous_;
};

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << "cannot write " << path;
  file << text;
}

inline void ScratchDirectory::write(const std::string& name, const std::string& text) const {
  writeFile(path_ + "/" + name, text);
}

// The whole file, or "" when it cannot be read.
inline std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A file of the source tree (`relative` to its top, such as
// "examples/parts.fpl"), for the unit tests and the fuzzers alike; a file
// that cannot be read fails the test.
inline std::string sourceText(const std::string& relative) {
  const std::string here = __FILE__;
  const std::string path = here.substr(0, here.rfind("/src/") + 1) + relative;
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << "cannot read " << path;
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// True when there is anything by that name, a broken link included.
inline bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Every name in the directory but "." and "..", hidden ones included, sorted.
inline std::vector<std::string> fileNames(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* d = opendir(directory.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline Footprint& addFootprint(Library& library, const std::string& name,
                               uint32_t errorCount = 0) {
  library.footprints.push_back(std::make_unique<Footprint>());
  Footprint& footprint = *library.footprints.back();
  footprint.name = name;
  footprint.errorCount = errorCount;
  return footprint;
}

inline Pad pad(uint32_t shape, double width, double len1 = 0, double len2 = 0, double radius = 0,
               uint32_t connect = 0) {
  Pad p;
  p.shape = shape;
  p.width = width;
  p.len1 = len1;
  p.len2 = len2;
  p.radius = radius;
  p.connect = connect;
  return p;
}

// How expectSameFootprint compares lengths: `expected` maps a length of the
// wanted footprint to the one the other should hold (a write and a read back
// round it, say); with a tolerance the two may differ by that much.
struct LengthMatch {
  std::function<double(double)> expected;
  double tolerance = 0;
};

inline void expectSameLength(double got, double want, const LengthMatch& lengths,
                             const std::string& what) {
  const double expected = lengths.expected ? lengths.expected(want) : want;
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(got)) << what << ": " << got;
  } else if (got != expected && lengths.tolerance > 0) {
    EXPECT_NEAR(got, expected, lengths.tolerance) << what;
  } else {
    EXPECT_EQ(got, expected) << what;
  }
}

// Every field of the two footprints is the same, lengths compared as told.
inline void expectSameFootprint(const Footprint& got, const Footprint& want,
                                const LengthMatch& lengths = {}) {
  const std::string n = want.name + ": ";
  auto length = [&](double a, double b, const std::string& what) {
    expectSameLength(a, b, lengths, n + what);
  };
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.author, want.author) << n;
  EXPECT_EQ(got.source, want.source) << n;
  EXPECT_EQ(got.description, want.description) << n;
  EXPECT_EQ(got.flags, want.flags) << n;
  EXPECT_EQ(got.units, want.units) << n;
  EXPECT_EQ(got.centroidType, want.centroidType) << n;
  EXPECT_EQ(got.centroidAngle, want.centroidAngle) << n;
  EXPECT_EQ(got.refAngle, want.refAngle) << n;
  EXPECT_EQ(got.valueAngle, want.valueAngle) << n;
  EXPECT_EQ(got.nameFlags, want.nameFlags) << n;
  EXPECT_EQ(got.errorCount, want.errorCount) << n;
  EXPECT_EQ(got.declaredPinCount, want.declaredPinCount) << n;
  for (int i = 0; i < 4; ++i) length(got.selRect[i], want.selRect[i], "selRect");
  length(got.centroidX, want.centroidX, "centroidX");
  length(got.centroidY, want.centroidY, "centroidY");
  length(got.refHeight, want.refHeight, "refHeight");
  length(got.refWidth, want.refWidth, "refWidth");
  length(got.refX, want.refX, "refX");
  length(got.refY, want.refY, "refY");
  length(got.valueHeight, want.valueHeight, "valueHeight");
  length(got.valueWidth, want.valueWidth, "valueWidth");
  length(got.valueX, want.valueX, "valueX");
  length(got.valueY, want.valueY, "valueY");

  ASSERT_EQ(got.texts.size(), want.texts.size()) << n;
  for (size_t i = 0; i < want.texts.size(); ++i) {
    const FootprintText& a = got.texts[i];
    const FootprintText& b = want.texts[i];
    EXPECT_EQ(a.text, b.text) << n;
    length(a.height, b.height, "text height");
    length(a.x, b.x, "text x");
    length(a.y, b.y, "text y");
    EXPECT_EQ(a.angle, b.angle) << n;
    length(a.strokeWidth, b.strokeWidth, "text strokeWidth");
    EXPECT_EQ(a.mirror, b.mirror) << n;
    EXPECT_EQ(a.tag, b.tag) << n;
  }
  ASSERT_EQ(got.glueSpots.size(), want.glueSpots.size()) << n;
  for (size_t i = 0; i < want.glueSpots.size(); ++i) {
    const GlueSpot& a = got.glueSpots[i];
    const GlueSpot& b = want.glueSpots[i];
    EXPECT_EQ(a.tag, b.tag) << n;
    length(a.diameter, b.diameter, "glue diameter");
    length(a.x, b.x, "glue x");
    length(a.y, b.y, "glue y");
  }
  ASSERT_EQ(got.polylines.size(), want.polylines.size()) << n;
  for (size_t i = 0; i < want.polylines.size(); ++i) {
    const Polyline& a = got.polylines[i];
    const Polyline& b = want.polylines[i];
    length(a.width, b.width, "polyline width");
    length(a.x, b.x, "polyline x");
    length(a.y, b.y, "polyline y");
    EXPECT_EQ(a.closed, b.closed) << n;
    EXPECT_EQ(a.closeStyle, b.closeStyle) << n;
    ASSERT_EQ(a.corners.size(), b.corners.size()) << n;
    for (size_t c = 0; c < b.corners.size(); ++c) {
      length(a.corners[c].x, b.corners[c].x, "corner x");
      length(a.corners[c].y, b.corners[c].y, "corner y");
      EXPECT_EQ(a.corners[c].sideStyle, b.corners[c].sideStyle) << n;
    }
  }
  ASSERT_EQ(got.pins.size(), want.pins.size()) << n;
  for (size_t i = 0; i < want.pins.size(); ++i) {
    const Pin& a = got.pins[i];
    const Pin& b = want.pins[i];
    const std::string pin = "pin " + b.name + " ";
    EXPECT_EQ(a.name, b.name) << n;
    length(a.holeDiameter, b.holeDiameter, pin + "holeDiameter");
    length(a.x, b.x, pin + "x");
    length(a.y, b.y, pin + "y");
    EXPECT_EQ(a.angle, b.angle) << n << pin;
    EXPECT_EQ(a.hasTopPad, b.hasTopPad) << n << pin;
    EXPECT_EQ(a.hasInnerPad, b.hasInnerPad) << n << pin;
    EXPECT_EQ(a.hasBottomPad, b.hasBottomPad) << n << pin;
    EXPECT_EQ(a.flags, b.flags) << n << pin;
    for (int s = 0; s < PAD_SLOT_COUNT; ++s) {
      const Pad& p = a.pads[s];
      const Pad& q = b.pads[s];
      const std::string slot = pin + "slot " + std::to_string(s) + " ";
      EXPECT_EQ(p.shape, q.shape) << n << slot;
      length(p.width, q.width, slot + "width");
      length(p.len1, q.len1, slot + "len1");
      length(p.len2, q.len2, slot + "len2");
      length(p.radius, q.radius, slot + "radius");
      EXPECT_EQ(p.connect, q.connect) << n << slot;
    }
  }
}

}  // namespace test_support
