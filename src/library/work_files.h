// The work files, all in the current directory: the directory list Dir
// writes and ForEach reads, the ForEach command list, the diagnostics of the
// latest load and the extracted project cache. This file owns them: their
// names, the streams open on them, and their removal at the end.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

// The names the first instance in a folder uses.
constexpr const char* DIR_LIST_FILE = "KestrinDirList.txt";
constexpr const char* CMD_LIST_FILE = "KestrinCmdList.txt";
constexpr const char* ERROR_LIST_FILE = "KestrinErrList.txt";
constexpr const char* TEMP_LIBRARY_FILE = "KestrinTempLib.fpt";

struct WorkFileNames {
  std::string dirList = DIR_LIST_FILE;
  std::string cmdList = CMD_LIST_FILE;
  std::string errorList = ERROR_LIST_FILE;
  std::string tempLibrary = TEMP_LIBRARY_FILE;
};

// The names this instance uses.
const WorkFileNames& workFiles();

// Gives this instance names of its own: `tag` goes before each extension
// ("KestrinDirList-4711.txt"), so that a further instance in the same folder
// never reads, overwrites or removes the files of another one. An empty tag
// gives the plain names back. Either way nothing counts as made any more.
void tagWorkFiles(const std::string& tag);

// A work file is only ever a file this run created itself (never through a
// link), and only such a file, or a plain file an earlier run left behind
// (platform::isLeftBehindFile), is ever replaced or removed. Whatever else
// stands under a work file's name (a link, a folder, a device, another
// user's file) is left alone, and the work file takes another name: the
// instance's tagged one ("-<process id>"), then "-<process id>-2" and on.
enum class WorkFile { DirList, CmdList, ErrorList, TempLibrary };

// At start-up: moves every work file whose name is taken by something else
// to a name of its own, and hands the names to the termination handler.
void settleWorkFileNames();

// Creates the work file anew for writing (as text): the copy this run made
// before, or one left behind, goes first. Empty when it cannot be created
// under any of its names.
platform::File createWorkFile(WorkFile file);

// Opens for reading the work file this run created; empty when none was
// made or something else has taken its name since.
platform::File openWorkFile(WorkFile file);

// Removes the work file this run made, or one an earlier run left behind.
void removeWorkFile(WorkFile file);

// A stream open on a work file (or, in tests, on what stands in for one).
// While it is open, removeWorkFiles finds it and closes it before the files
// go: an open file cannot be removed on every system, and the end of the
// program (exit) runs no destructor of the one who holds it.
class WorkStream {
 public:
  WorkStream();
  ~WorkStream();
  // A move hands over the stream; each object stays where it is registered.
  WorkStream(WorkStream&& other) : WorkStream() { file_ = std::move(other.file_); }
  WorkStream& operator=(WorkStream&& other) {
    file_ = std::move(other.file_);
    return *this;
  }

  WorkStream& operator=(platform::File file) {
    file_ = std::move(file);
    return *this;
  }
  FILE* get() const { return file_.get(); }
  explicit operator bool() const { return file_ != nullptr; }
  void reset() { file_.reset(); }
  // Closes it now; false when the close failed (see platform::closeFile).
  bool close() { return platform::closeFile(file_); }

 private:
  friend void removeWorkFiles();
  platform::File file_;
  WorkStream* previous_ = nullptr;
  WorkStream* next_ = nullptr;
};

// Closes every open WorkStream, then removes the four work files as
// removeWorkFile does: the clean-up at every end of the program.
void removeWorkFiles();
