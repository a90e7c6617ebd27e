// What lives for the whole run of the program: the libraries, their file name
// and directory, where command lines come from, and the ForEach state.
// Commands take it by reference.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "library/footprint.h"
#include "library/work_files.h"
#include "platform/platform.h"

constexpr size_t MAX_FILE_NAME_LENGTH = 127;  // libraryFileName, libraryDirectory, savePath
constexpr size_t MAX_LINE_LENGTH = 255;       // command lines, words, dirListItem

using Words = std::vector<std::string>;  // word 0 is the command word

struct Session {
  Library openLibrary;
  Library scratchLibrary;
  std::string libraryFileName;   // the open library's file name, without directory
  std::string libraryDirectory;  // its directory, ending in a separator, or empty

  platform::File commandSource;  // the script, or none: the keyboard
  bool scriptRunning() const { return commandSource != nullptr; }

  // The keyboard: standard input unless a test or a fuzzer points it at
  // another stream. Once it has ended it stays ended.
  FILE* keyboard = nullptr;
  bool keyboardEnded = false;
  // What is left of a line typed at the terminal, with its line end, while
  // it is handed out in pieces of at most MAX_LINE_LENGTH characters.
  std::string typedRest;

  // Set by Quit: the session loop returns before it reads another line.
  bool quitRequested = false;

  // ForEach blocks
  bool blockCapture = false;
  bool forEachActive = false;
  bool dirListValid = false;
  WorkStream dirListStream;
  WorkStream cmdListStream;
  std::string dirListItem;
  unsigned dirListItemNumber = 0;
  // Open or Extract failed during the current pass: the lines after it
  // would work on the library that was open before, so they are skipped.
  bool passFailed = false;

  // Asks a yes/no question; answered yes by itself while a script or a
  // ForEach block supplies the lines. Installed by the shell.
  std::function<bool(const std::string& question)> confirm;
  // Reads the lines of a ForEach block up to its End from where command lines
  // come from, and stores them in the command list; false when the list
  // cannot be created or written whole. Installed by the shell.
  std::function<bool()> captureBlock;
};

// The word at `index`, or an empty text when the command did not supply it.
inline const std::string& word(const Words& words, size_t index) {
  static const std::string empty;
  return index < words.size() ? words[index] : empty;
}

// Whether the file name and the directory of a library path (extension
// included) fit libraryFileName and libraryDirectory whole.
bool libraryNamesFit(const std::string& path);

// Sets libraryFileName and libraryDirectory from a library path (as start-up
// and Open do). Texts longer than their 127-character fields are cut there.
void setLibraryNames(Session& session, const std::string& path);

// The backup a plain Save keeps of the library file at `libraryPath`: beside
// the file a symbolic link names, with ".bak" added.
std::string libraryBackupPath(const std::string& libraryPath);

// What the file at `path` is to the session when it is one that no output
// may replace: the open library, its backup, the script being run or a list
// a running For block reads ("the open library", ...). The files are told
// by identity, whatever names or links lead to them. Empty for any other
// file, and for a path where nothing stands.
std::string heldFileRole(const Session& session, const std::string& path);

// Says so and returns true when `path` is such a file: the command then
// writes nothing.
bool refuseHeldFile(const Session& session, const std::string& path);
