#include "shell/command_history.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>

#include "library/stream_line.h"
#include "platform/platform.h"

namespace {

bool isBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

bool set(const char* value) { return value && *value; }

// The last `limit` lines of the file into `lines`, and how many it has in
// all; false when it cannot be read. Only `limit` lines are held at a time,
// however long the file.
bool readLastLines(const std::string& path, size_t limit, std::vector<std::string>& lines,
                   size_t& total) {
  platform::File file = platform::openReadableText(path);
  if (!file) return false;
  std::deque<std::string> last;
  std::string line;
  for (total = 0; readStreamLine(file.get(), line, 0, NulBytes::CutLine); ++total) {
    last.push_back(line);
    if (last.size() > limit) last.pop_front();
  }
  lines.assign(last.begin(), last.end());
  return true;
}

}  // namespace

std::string historyFilePath(const char* kestrinHistory, const char* xdgStateHome,
                            const char* home) {
  if (kestrinHistory) return kestrinHistory;
  const std::string tail = "/kestrin/history";
  if (set(xdgStateHome) && xdgStateHome[0] == '/') return xdgStateHome + tail;
  if (set(home)) return home + std::string("/.local/state") + tail;
  return std::string();
}

std::string historyFilePath() {
  return historyFilePath(getenv("KESTRIN_HISTORY"), getenv("XDG_STATE_HOME"), getenv("HOME"));
}

CommandHistory::CommandHistory(std::string path, size_t limit)
    : path_(std::move(path)), limit_(limit) {}

std::vector<std::string> CommandHistory::load() {
  std::vector<std::string> lines;
  if (path_.empty() || !readLastLines(path_, limit_, lines, linesInFile_)) return lines;
  if (!lines.empty()) {
    last_ = lines.back();
    haveLast_ = true;
  }
  return lines;
}

bool CommandHistory::add(const std::string& line) {
  if (isBlank(line) || (haveLast_ && line == last_)) return false;
  last_ = line;
  haveLast_ = true;
  if (path_.empty()) return true;
  platform::makeDirectories(platform::directoryPart(path_));
  // What was typed is for the user's eyes alone, as shells keep it.
  platform::File file = platform::openPrivateAppend(path_);
  if (!file) return true;
  bool written = fprintf(file.get(), "%s\n", line.c_str()) >= 0;
  if (platform::closeFile(file) && written) ++linesInFile_;
  if (linesInFile_ > limit_) trimFile();
  return true;
}

// Rewrites the file with its last `limit` lines (another run may have added
// some since it was read) through the atomic replace: a file with a unique
// name beside it (beside the file a symbolic link names, so the link stays
// a link) takes its name once complete, so it is never seen half written.
void CommandHistory::trimFile() {
  std::vector<std::string> lines;
  size_t total = 0;
  if (!readLastLines(path_, limit_, lines, total)) return;
  platform::ReplacingFile replacement(path_);
  platform::File file = replacement.takeStream();
  if (!file) return;
  bool written = true;
  for (const std::string& line : lines) {
    written = written && fprintf(file.get(), "%s\n", line.c_str()) >= 0;
  }
  if (!written) return;  // the replacement is abandoned, the file stays
  if (!replacement.finish(file) || !replacement.putInPlace()) return;
  linesInFile_ = lines.size();
}
