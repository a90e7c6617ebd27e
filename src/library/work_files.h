// The work files, all in the current directory: the directory list Dir
// writes and ForEach reads, the ForEach command list, the diagnostics of the
// latest load and the extracted project cache.
#pragma once

#include <string>
#include <vector>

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

  std::vector<std::string> all() const { return {dirList, cmdList, errorList, tempLibrary}; }
};

// The names this instance uses.
const WorkFileNames& workFiles();

// Gives this instance names of its own: `tag` goes before each extension
// ("KestrinDirList-4711.txt"), so that a further instance in the same folder
// never reads, overwrites or removes the files of another one.
void tagWorkFiles(const std::string& tag);
