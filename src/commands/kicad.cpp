/*
 * Writes the selected footprints of the open library into a KiCad library folder, next to a map
 * that records which files exports wrote. The command settles file names over the whole library,
 * then goes pattern by pattern, turning each match into text and putting it on disk. The earlier
 * map is loaded before the first footprint is written, because the mirror step and the new map are
 * both worked out from it. Removal comes after the writing, the new map after the removal, and the
 * gathered warnings and totals last.
 */
#include "commands/kicad.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "kicad/kicad_footprint.h"
#include "kicad/kicad_library.h"
#include "kicad/kicad_text.h"
#include "library/console.h"
#include "library/name_match.h"
#include "platform/platform.h"

namespace {

// How many footprints a gathered warning names before "and N more".
constexpr size_t NAMES_SHOWN = 3;

// The outcome is judged by whether the folder is there afterwards: create_directories also returns
// false for a folder that already existed, which is no failure here.
bool createFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder, error);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

// Fails only when the file cannot be opened; an empty file gives true and an empty text. The limit
// is tested between blocks of 4096 bytes, so a limit that is not a multiple of 4096 can be overrun
// by part of a block.
bool readWholeFile(const std::string& path, std::string& text, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.clear();
  char buffer[4096];
  while (in && text.size() < limit) {
    in.read(buffer, sizeof buffer);
    // The last block is usually short, so the count actually read decides how much of the buffer
    // is taken.
    text.append(buffer, static_cast<size_t>(in.gcount()));
  }
  return true;
}

// Links are followed, and an error while looking counts as no file.
bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Failures that are the folder's or the disk's rather than one file's: the
// export stops at them.
bool diskFailure(int errorNumber) {
  switch (errorNumber) {
    case ENOSPC: case EFBIG: case EIO: case EROFS:
#ifdef EDQUOT
    // Not every platform defines the quota error, hence the guard around this case.
    case EDQUOT:
#endif
      return true;
    default:
      return false;
  }
}

// Whether a file an earlier export wrote is still as Kestrin writes them:
// its first line names Kestrin as its generator.
bool writtenByKestrin(const std::string& path) {
  std::string head;
  if (!readWholeFile(path, head, 4096)) return false;
  // Without a line break find gives npos, and the whole head is kept as the first line.
  head = head.substr(0, head.find('\n'));
  // 11 is the length of "(footprint " with its blank; a shorter line compares unequal and gives
  // false.
  return head.compare(0, 11, "(footprint ") == 0 &&
         head.find("(generator kestrin)") != std::string::npos;
}

// The line that adds the folder to KiCad's footprint library table.
std::string libraryTableLine(const std::string& folder) {
  // Both values start as the folder was given, so a failed conversion still leaves something to
  // print.
  std::string uri = folder, name = folder;
  try {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    // Normalising works on the text alone: "/work/a/../parts.pretty" becomes "/work/parts.pretty".
    if (!error) uri = absolute.lexically_normal().string();
    name = std::filesystem::path(folder).filename().string();
  } catch (const std::exception&) {
    // A path the system cannot convert is shown as it was given.
  }
  if (platform::pathSeparator() != '/') {
    std::replace(uri.begin(), uri.end(), platform::pathSeparator(), '/');
  }
  const std::string extension = kicad::LIBRARY_FOLDER_EXTENSION;
  // Cuts by length without looking at the ending, so the folder must already carry the library
  // extension: "parts.pretty" gives "parts".
  if (name.size() > extension.size()) name.resize(name.size() - extension.size());
  return "(lib (name " + kicad::quoted(name) + ")(type \"KiCad\")(uri " + kicad::quoted(uri) +
         ")(options \"\")(descr \"\"))";
}

void printUsage() {
  out("\n KiCad <folder> [/M] [pname] [pname] ...\n\n"
      "   Writes the footprints matching a pname (default * (all)) to the KiCad\n"
      "   footprint library <folder>.pretty, one <name>.kicad_mod file each\n"
      "   /M  mirror: also removes the files an earlier export wrote there for\n"
      "       footprints this export does not write\n");
}

// One warning text with the names of the footprints that raised it, so that it is printed once
// instead of once per footprint.
struct SharedWarning {
  std::string text;
  std::vector<std::string> footprints;
};

}  // namespace

void kicadCommand(Session& session, const Words& words) {
  const std::string& first = word(words, 1);
  if (first.empty() || first == "/?" || first == "/h" || first == "/H") {
    printUsage();
    return;
  }
  const std::string folder = kicad::libraryFolder(words[1]);
  Words patterns;
  bool mirror = false;
  // The mirror switch may stand anywhere after the folder, among the patterns; it is never taken
  // as a pattern itself.
  for (size_t i = 2; i < words.size(); ++i) {
    if (words[i] == "/M" || words[i] == "/m") {
      mirror = true;
    } else {
      patterns.push_back(words[i]);
    }
  }
  if (patterns.empty()) patterns.push_back("*");
  out("\n");

  Library& library = session.openLibrary;
  // File names come from every name of the library, so that an export of
  // some footprints names their files as an export of all of them does.
  std::vector<std::string> names;
  names.reserve(library.count());
  for (uint32_t i = 0; i < library.count(); ++i) names.push_back(library.footprints[i]->name);
  // Runs parallel to library.footprints: bases[i] belongs to footprint i.
  const std::vector<std::string> bases = kicad::fileNameBases(names);

  const std::string mapPath = joinPath(folder, kicad::NAME_MAP_FILE);
  const bool mapIsLink = platform::linkTarget(mapPath) != mapPath;
  // Stays empty when the map is a link or cannot be read; a mirror export then removes nothing.
  std::vector<kicad::MapEntry> earlier;  // the map an earlier export left
  std::vector<kicad::MapEntry> writtenNow;
  std::set<std::string> selectedFiles;  // folded file names of this export's footprints
  std::vector<SharedWarning> shared;
  // A footprint that matches several patterns is dealt with at the first one only.
  std::vector<bool> handled(library.count(), false);
  // Set at the first match without data errors, so an export that finds none creates no folder.
  bool folderReady = false;
  unsigned written = 0, skipped = 0;

  // Builds the map from what was written so far plus the earlier entries whose files still exist.
  // If the earlier map lists A and B and this export wrote A, B stays listed with dropStale false
  // and goes with it true. Names are compared folded, so a file is not listed twice under
  // different case.
  const auto currentMap = [&](bool dropStale) {
    std::vector<kicad::MapEntry> entries = writtenNow;
    std::set<std::string> listed;
    for (const kicad::MapEntry& entry : writtenNow) {
      listed.insert(kicad::foldedFileName(entry.fileName));
    }
    for (const kicad::MapEntry& entry : earlier) {
      const std::string folded = kicad::foldedFileName(entry.fileName);
      if (listed.count(folded) || (dropStale && !selectedFiles.count(folded))) continue;
      if (!fileExists(joinPath(folder, entry.fileName))) continue;
      listed.insert(folded);
      entries.push_back(entry);
    }
    // Sorting makes the map independent of the order in which patterns were given.
    std::sort(entries.begin(), entries.end(),
              [](const kicad::MapEntry& a, const kicad::MapEntry& b) {
                return a.fileName < b.fileName;
              });
    return entries;
  };
  const auto writeMap = [&](const std::vector<kicad::MapEntry>& entries, std::string& error) {
    const std::string role = heldFileRole(session, mapPath);
    if (!role.empty()) {
      error = mapPath + " is " + role + ", not replaced";
      return false;
    }
    // The map is the export's own record, never written through a link that
    // someone left under its name.
    if (mapIsLink) {
      error = mapPath + " is a symbolic link, not written through";
      return false;
    }
    int errorNumber = 0;
    return kicad::writeFileReplacing(mapPath, kicad::mapText(entries), error, errorNumber);
  };
  // Ends an export early but still tries to save the map, so that a later mirror export knows the
  // files already written. A failure of that is dropped, since the cause is already printed.
  const auto stop = [&](const char* name, const std::string& error) {
    out("  %-20s -- not written: %s --\n", name, error.c_str());
    std::string ignored;
    writeMap(currentMap(false), ignored);
    out("\n  Export stopped, %u footprint%s written to %s\n", written, written == 1 ? "" : "s",
        folder.c_str());
  };

  for (const std::string& pattern : patterns) {
    for (uint32_t i = 0; i < library.count(); ++i) {
      const Footprint& footprint = *library.footprints[i];
      if (handled[i] || !matchName(footprint.name, pattern)) continue;
      handled[i] = true;
      const char* name = footprint.name.c_str();
      if (footprint.hasDataErrors()) {
        out("  %-20s -- has data errors, skipped --\n", name);
        continue;
      }
      if (!folderReady) {
        if (!createFolder(folder)) {
          out("\n  Unable to create folder %s\n", folder.c_str());
          return;
        }
        folderReady = true;
        std::string text;
        if (!mapIsLink && readWholeFile(mapPath, text, 64u << 20)) earlier = kicad::readMap(text);
      }
      const std::string& kicadName = bases[i];
      const std::string fileName = kicadName + kicad::FOOTPRINT_FILE_EXTENSION;
      // Entered before the export can be refused or the write fail, so a mirror export keeps the
      // file an earlier export left for this footprint.
      selectedFiles.insert(kicad::foldedFileName(fileName));
      const kicad::ExportedFootprint exported = kicad::exportFootprint(footprint, kicadName);
      if (!exported.refusal.empty()) {
        out("  %-20s -- not written: %s --\n", name, exported.refusal.c_str());
        ++skipped;
        continue;
      }
      const std::string path = joinPath(folder, fileName);
      // Holds the role first; an empty one means the file is free to be replaced, and the string
      // then takes the write's message.
      std::string error = heldFileRole(session, path);
      int errorNumber = 0;
      if (!error.empty()) {
        // A file the session holds is never replaced; the others go on.
        error = path + " is " + error + ", not replaced";
      } else if (!kicad::writeFileReplacing(path, exported.text, error, errorNumber)) {
        // Writing the map doubles as a test of the folder: if that works, only this file is at
        // fault and the loop goes on, with the progress saved.
        std::string folderError;
        // A failure of this file's own name goes by; one the folder shares stops.
        if (diskFailure(errorNumber) || !writeMap(currentMap(false), folderError)) {
          stop(name, error);
          return;
        }
      }
      if (!error.empty()) {
        out("  %-20s -- not written: %s --\n", name, error.c_str());
        ++skipped;
        continue;
      }
      ++written;
      writtenNow.push_back({fileName, kicad::quoted(footprint.name)});
      // A base differing from the one this name gives by itself was changed to keep it apart from
      // another footprint's.
      if (kicadName != kicad::fileNameBase(footprint.name)) {
        out("  %-20s written as %s (name repeats)\n", name, fileName.c_str());
      } else if (kicadName != footprint.name) {
        out("  %-20s written as %s\n", name, fileName.c_str());
      } else {
        out("  %-20s written\n", name);
      }
      for (const std::string& warning : exported.warnings) {
        out("      warning: %s\n", warning.c_str());
      }
      for (const std::string& warning : exported.sharedWarnings) {
        auto found = std::find_if(shared.begin(), shared.end(),
                                  [&](const SharedWarning& s) { return s.text == warning; });
        // Inserting may move the vector's storage, so the iterator is taken anew from insert.
        if (found == shared.end()) found = shared.insert(shared.end(), {warning, {}});
        found->footprints.push_back(footprint.name);
      }
    }
  }
  if (!folderReady) {
    out("\n  Nothing to export...");
    return;
  }

  unsigned removed = 0;
  std::vector<kicad::MapEntry> notRemoved;  // stay in the map for the next export
  if (mirror) {
    // Candidates come from the earlier map alone; a file in the folder that it does not list is
    // left untouched.
    for (const kicad::MapEntry& entry : earlier) {
      const std::string folded = kicad::foldedFileName(entry.fileName);
      if (selectedFiles.count(folded)) continue;
      const std::string path = joinPath(folder, entry.fileName);
      if (!fileExists(path)) continue;
      const std::string role = heldFileRole(session, path);
      if (!role.empty()) {
        out("  %-20s kept: it is %s\n", entry.fileName.c_str(), role.c_str());
        notRemoved.push_back(entry);
        continue;
      }
      if (!writtenByKestrin(path)) {
        out("  %-20s kept: changed since an export wrote it\n", entry.fileName.c_str());
        continue;
      }
      if (std::remove(path.c_str()) != 0) {
        out("  %-20s -- not removed: %s --\n", entry.fileName.c_str(), strerror(errno));
        notRemoved.push_back(entry);
        continue;
      }
      out("  %-20s removed (an earlier export's, not in this one)\n", entry.fileName.c_str());
      ++removed;
    }
  }
  // After a mirror export a file kept because it changed is the user's now:
  // the map lets go of it.
  std::vector<kicad::MapEntry> entries = currentMap(mirror);
  // These were not selected, so the mirror's map has left them out and adding them makes no
  // duplicates. Without the mirror switch the list is empty.
  entries.insert(entries.end(), notRemoved.begin(), notRemoved.end());
  std::string mapError;
  // A map that cannot be written is reported, but the footprint files stay and the summary still
  // follows.
  if (!writeMap(entries, mapError)) {
    out("  %-20s -- not written: %s --\n", kicad::NAME_MAP_FILE, mapError.c_str());
  }

  for (const SharedWarning& warning : shared) {
    const size_t count = warning.footprints.size();
    std::string list;
    for (size_t i = 0; i < count && i < NAMES_SHOWN; ++i) {
      list += (i == 0 ? "" : ", ") + warning.footprints[i];
    }
    // With five footprints the list shows three names and "and 2 more".
    if (count > NAMES_SHOWN) list += " and " + std::to_string(count - NAMES_SHOWN) + " more";
    out("\n  warning for %zu footprint%s (%s): %s", count, count == 1 ? "" : "s", list.c_str(),
        warning.text.c_str());
  }
  if (!shared.empty()) out("\n");
  out("\n  %u footprint%s written to %s", written, written == 1 ? "" : "s", folder.c_str());
  if (skipped > 0) out(", %u not written", skipped);
  if (removed > 0) out(", %u stale file%s removed", removed, removed == 1 ? "" : "s");
  out("\n\n  For KiCad's fp-lib-table:\n  %s\n", libraryTableLine(folder).c_str());
}
