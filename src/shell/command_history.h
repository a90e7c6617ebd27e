// The command lines typed at the prompt, kept between runs in a text file:
// one line per command, oldest first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t HISTORY_LIMIT = 1000;

// Where the history is kept: the file KESTRIN_HISTORY names when it is set
// (set and empty: nowhere), else kestrin/history under XDG_STATE_HOME (an
// absolute path), else under ~/.local/state. Empty when there is no such
// place. Null arguments stand for unset variables.
std::string historyFilePath(const char* kestrinHistory, const char* xdgStateHome, const char* home);
// The same from the environment.
std::string historyFilePath();

class CommandHistory {
 public:
  // With an empty path nothing is read or written. A file that cannot be
  // read or written is treated the same way, without a message.
  explicit CommandHistory(std::string path, size_t limit = HISTORY_LIMIT);

  // The file's last `limit` lines, oldest first.
  std::vector<std::string> load();

  // Keeps a typed line unless it is blank or repeats the last one kept; true
  // when it was kept. The file gets it at once, so a run that is cut short
  // loses nothing, and is cut back to its last `limit` lines when it grows
  // past them.
  bool add(const std::string& line);

 private:
  void trimFile();

  std::string path_;
  size_t limit_;
  size_t linesInFile_ = 0;
  std::string last_;
  bool haveLast_ = false;
};
