/*
 * Holds the process's one set of names, which tagging replaces in place.
 */
#include "library/work_files.h"

namespace {

WorkFileNames g_names;

std::string tagged(const std::string& name, const std::string& tag) {
  // The name must contain a dot: without one, substr(npos) throws.
  size_t dot = name.rfind('.');
  return name.substr(0, dot) + tag + name.substr(dot);
}

}  // namespace

const WorkFileNames& workFiles() { return g_names; }

void tagWorkFiles(const std::string& tag) {
  // Back to the defaults first, so a second tag replaces the earlier one.
  g_names = WorkFileNames();
  g_names.dirList = tagged(g_names.dirList, tag);
  g_names.cmdList = tagged(g_names.cmdList, tag);
  g_names.errorList = tagged(g_names.errorList, tag);
  g_names.tempLibrary = tagged(g_names.tempLibrary, tag);
}
