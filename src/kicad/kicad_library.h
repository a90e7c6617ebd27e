// A KiCad footprint library on disk: a folder named "<name>.pretty" holding
// one "<footprint>.kicad_mod" file per footprint.
#pragma once

#include <set>
#include <string>

namespace kicad {

constexpr const char* LIBRARY_FOLDER_EXTENSION = ".pretty";
constexpr const char* FOOTPRINT_FILE_EXTENSION = ".kicad_mod";

// The folder path with ".pretty" added when it does not end in it (trailing
// separators dropped first).
std::string libraryFolder(const std::string& folder);

// Gives every footprint of one export its own file name: the name made by
// fileNameBase, and when that name was given already in this export (letter
// case aside, since Windows and macOS file systems ignore it) the first of
// "~2", "~3" ... appended that is still free.
class FileNamer {
 public:
  // The file-name base for the next footprint; `repeated` tells whether a
  // suffix was needed.
  std::string next(const std::string& footprintName, bool& repeated);

 private:
  std::set<std::string> taken_;  // folded to lower case
};

// Writes `content` to `path` through a temporary file beside it, which
// replaces the file only when it is complete; on failure nothing is left
// behind but the earlier file, and `error` says why.
bool writeFileReplacing(const std::string& path, const std::string& content, std::string& error);

}  // namespace kicad
