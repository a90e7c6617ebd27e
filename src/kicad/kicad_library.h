// A KiCad footprint library on disk: a folder named "<name>.pretty" holding
// one "<footprint>.kicad_mod" file per footprint, and the map of the files
// Kestrin's export wrote there.
#pragma once

#include <string>
#include <vector>

namespace kicad {

constexpr const char* LIBRARY_FOLDER_EXTENSION = ".pretty";
constexpr const char* FOOTPRINT_FILE_EXTENSION = ".kicad_mod";
// The export's record of the footprint files it wrote in the folder (KiCad
// reads only the .kicad_mod files of a folder).
constexpr const char* NAME_MAP_FILE = "kestrin-files.txt";

// The folder path with ".pretty" added when it does not end in it (trailing
// separators dropped first).
std::string libraryFolder(const std::string& folder);

// The file-name base (file name without ".kicad_mod") of each of `names`,
// decided by the set of names alone, whatever their order:
// - a name that is a valid file name as it is (fileNameBase leaves it) keeps
//   it, unless another name of the set is the same but for letter case (file
//   systems of Windows and macOS ignore case); of such names the byte-wise
//   smallest keeps it;
// - a changed name keeps its changed form when no other name of the set
//   gives the same file name (letter case aside);
// - every other name gets "~" and the eight lowercase hexadecimal digits of
//   the 32-bit FNV-1a hash of its own bytes appended ("Pad/1" beside
//   "Pad_1" is "Pad_1~3cd2954a"), and should even that be taken, "~2",
//   "~3" ... in byte-wise order of the original names.
// Only names that repeat exactly (a library's duplicate names) are told
// apart by their order: the first of them comes first.
std::vector<std::string> fileNameBases(const std::vector<std::string>& names);

// The hash suffix of fileNameBases: "~" and eight hexadecimal digits.
std::string hashSuffix(const std::string& name);

// One line of the name map: the file name and the footprint's own name.
struct MapEntry {
  std::string fileName;
  std::string footprintName;  // as kicad::quoted writes it, quotes included
};

// The map file's text and its reading. Reading keeps only entries whose
// file name is a plain ".kicad_mod" file name of that folder (no path
// separator, no leading dot), so that an edited map can name no other file.
std::string mapText(const std::vector<MapEntry>& entries);
std::vector<MapEntry> readMap(const std::string& text);

// The file name compared as file systems without letter case compare it.
std::string foldedFileName(const std::string& name);

// Writes `content` to `path` through a temporary file beside it, which
// replaces the file only when it is complete; on failure nothing is left
// behind but the earlier file, `error` says why and `errorNumber` is the
// errno of the failure (0 when the system gave none).
bool writeFileReplacing(const std::string& path, const std::string& content, std::string& error,
                        int& errorNumber);

}  // namespace kicad
