/*
 * Turns footprint names into distinct file names and writes files by replacement. A FileNamer
 * compares names in lower case but returns them in their own case, and one instance must serve a
 * whole export.
 */
#include "kicad/kicad_library.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kicad/kicad_text.h"
#include "platform/platform.h"

namespace kicad {

namespace {

std::string folded(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string libraryFolder(const std::string& folder) {
  std::string path = folder;
  // Stopping at one character keeps a path of "/" from being emptied.
  while (path.size() > 1 && (path.back() == '/' || path.back() == platform::pathSeparator())) {
    path.pop_back();
  }
  if (!endsWith(path, LIBRARY_FOLDER_EXTENSION)) path += LIBRARY_FOLDER_EXTENSION;
  return path;
}

std::string FileNamer::next(const std::string& footprintName, bool& repeated) {
  const std::string base = fileNameBase(footprintName);
  std::string name = base;
  repeated = false;
  // After "R1", "r1" folds to a taken name and becomes "r1~2"; the suffixed name is checked too,
  // since a footprint may itself be named that way.
  for (unsigned copy = 2; taken_.count(folded(name)) != 0; ++copy) {
    name = base + "~" + std::to_string(copy);
    repeated = true;
  }
  taken_.insert(folded(name));
  return name;
}

bool writeFileReplacing(const std::string& path, const std::string& content, std::string& error) {
  platform::ReplacingFile file(path, platform::ReplacingFile::Mode::Binary);
  platform::File stream = file.takeStream();
  bool ok = static_cast<bool>(stream);
  if (ok) {
    // Cleared so that a stale code is not reported; EIO stands in when a failure sets none.
    errno = 0;
    ok = fwrite(content.data(), 1, content.size(), stream.get()) == content.size() &&
         file.finish(stream) && file.putInPlace();
  }
  if (!ok) error = strerror(errno != 0 ? errno : EIO);
  return ok;
}

}  // namespace kicad
