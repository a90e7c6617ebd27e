// Helpers shared by the unit tests: streams and console output kept in
// memory, a scratch directory of their own, whole files written and read,
// and small library builders.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "library/console.h"
#include "library/footprint.h"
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
// others) never meet another test's.
class ScratchDirectory {
 public:
  enum Where { Enter, Stay };

  explicit ScratchDirectory(const std::string& name, Where where = Enter) : stay_(where == Stay) {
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

// True when there is anything by that name, a broken link included.
inline bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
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

}  // namespace test_support
