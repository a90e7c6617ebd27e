#include "library/work_files.h"

namespace {

WorkFileNames g_names;

// Every WorkStream alive, newest first. A plain pointer, so that it needs no
// destruction of its own at the end of the program.
WorkStream* g_streams = nullptr;

std::string tagged(const std::string& name, const std::string& tag) {
  size_t dot = name.rfind('.');
  return name.substr(0, dot) + tag + name.substr(dot);
}

}  // namespace

const WorkFileNames& workFiles() { return g_names; }

void tagWorkFiles(const std::string& tag) {
  g_names = WorkFileNames();
  g_names.dirList = tagged(g_names.dirList, tag);
  g_names.cmdList = tagged(g_names.cmdList, tag);
  g_names.errorList = tagged(g_names.errorList, tag);
  g_names.tempLibrary = tagged(g_names.tempLibrary, tag);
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
  for (const std::string& name : g_names.all()) remove(name.c_str());
}
