#include "library/work_files.h"

#include <cerrno>
#include <utility>

namespace {

// How many names a work file tries: its own, then the instance's tagged
// names. Past them it cannot be created.
constexpr int MAX_NAME_CHOICES = 8;

struct WorkFileState {
  const char* plainName;
  std::string name;
  int choice = 0;  // 0: the instance's own name; then the further ones
  platform::FileIdentity made;
  // Files this run made under earlier names, which could not be removed when
  // the file moved on (on Windows a file that is open cannot): removed with
  // it at the end.
  std::vector<std::pair<std::string, platform::FileIdentity>> earlier;
};

WorkFileState g_files[] = {{DIR_LIST_FILE, DIR_LIST_FILE, 0, {}, {}},
                           {CMD_LIST_FILE, CMD_LIST_FILE, 0, {}, {}},
                           {ERROR_LIST_FILE, ERROR_LIST_FILE, 0, {}, {}},
                           {TEMP_LIBRARY_FILE, TEMP_LIBRARY_FILE, 0, {}, {}}};
std::string g_tag;
WorkFileNames g_names;

// Every WorkStream alive, newest first. A plain pointer, so that it needs no
// destruction of its own at the end of the program.
WorkStream* g_streams = nullptr;

std::string tagged(const std::string& name, const std::string& tag) {
  // The name must contain a dot: without one, substr(npos) throws.
  size_t dot = name.rfind('.');
  return name.substr(0, dot) + tag + name.substr(dot);
}

WorkFileState& state(WorkFile file) { return g_files[static_cast<int>(file)]; }

void publish() {
  g_names.dirList = g_files[0].name;
  g_names.cmdList = g_files[1].name;
  g_names.errorList = g_files[2].name;
  g_names.tempLibrary = g_files[3].name;
  for (int i = 0; i < 4; ++i) platform::setTerminationWorkFile(i, g_files[i].name, g_files[i].made);
}

// The name of choice `choice`: the instance's own, then names that carry the
// process id (which no other running instance uses), then with a number.
std::string nameFor(const WorkFileState& file, int choice) {
  const std::string pid = "-" + std::to_string(platform::processId());
  std::string tag = g_tag;
  int further = choice;
  if (further > 0 && tag != pid) {
    tag = pid;
    --further;
  }
  if (further > 0) tag += "-" + std::to_string(further + 1);
  return tagged(file.plainName, tag);
}

// Moves the file to its next name; false when there is none left.
bool takeNextName(WorkFileState& file) {
  if (file.choice + 1 >= MAX_NAME_CHOICES) return false;
  if (file.made.known) file.earlier.emplace_back(file.name, file.made);
  file.name = nameFor(file, ++file.choice);
  file.made = platform::FileIdentity();
  publish();
  return true;
}

// Something that is neither this run's file nor one left behind.
bool takenByOther(const WorkFileState& file) {
  return !file.made.known && platform::nameTaken(file.name) &&
         !platform::isLeftBehindFile(file.name);
}

}  // namespace

const WorkFileNames& workFiles() { return g_names; }

void tagWorkFiles(const std::string& tag) {
  g_tag = tag;
  for (WorkFileState& file : g_files) {
    file.choice = 0;
    file.name = tagged(file.plainName, tag);
    file.made = platform::FileIdentity();
    file.earlier.clear();
  }
  publish();
}

void settleWorkFileNames() {
  for (WorkFileState& file : g_files) {
    while (takenByOther(file) && takeNextName(file)) {
    }
  }
  publish();
}

platform::File createWorkFile(WorkFile which) {
  WorkFileState& file = state(which);
  // The copy this run made before goes first. Where it cannot (Windows
  // keeps a file that is open), it goes at the end, and the file moves on.
  platform::FileIdentity before = file.made;
  if (before.known) platform::removeSameFile(file.name, before);
  file.made = platform::FileIdentity();
  // Until the new file is made, a termination removes it as one left
  // behind (see platform::setTerminationWorkFile).
  publish();
  for (;;) {
    platform::File stream = platform::createNewText(file.name, file.made);
    if (!stream && errno == EEXIST && !before.known &&
        platform::removeLeftBehindFile(file.name)) {
      stream = platform::createNewText(file.name, file.made);
    }
    if (stream) {
      publish();
      return stream;
    }
    int failure = errno;
    file.made = before;
    before = platform::FileIdentity();
    if (failure != EEXIST) {
      if (file.made.known) file.earlier.emplace_back(file.name, file.made);
      file.made = platform::FileIdentity();
      errno = failure;
      return stream;
    }
    if (!takeNextName(file)) {
      errno = EEXIST;
      return platform::File();
    }
  }
}

platform::File openWorkFile(WorkFile which) {
  WorkFileState& file = state(which);
  if (!file.made.known) {
    errno = ENOENT;
    return platform::File();
  }
  return platform::openSameText(file.name, file.made);
}

void removeWorkFile(WorkFile which) {
  WorkFileState& file = state(which);
  for (const auto& [name, made] : file.earlier) platform::removeSameFile(name, made);
  file.earlier.clear();
  if (file.made.known) {
    platform::removeSameFile(file.name, file.made);
    file.made = platform::FileIdentity();
    publish();
  } else {
    platform::removeLeftBehindFile(file.name);
  }
}

WorkStream::WorkStream() : next_(g_streams) {
  if (next_) next_->previous_ = this;
  g_streams = this;
}

WorkStream::~WorkStream() {
  if (previous_) {
    previous_->next_ = next_;
  } else {
    g_streams = next_;
  }
  if (next_) next_->previous_ = previous_;
}

void removeWorkFiles() {
  for (WorkStream* stream = g_streams; stream; stream = stream->next_) stream->reset();
  removeWorkFile(WorkFile::DirList);
  removeWorkFile(WorkFile::CmdList);
  removeWorkFile(WorkFile::ErrorList);
  removeWorkFile(WorkFile::TempLibrary);
}
