#include "commands/kicad.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "kicad/kicad_footprint.h"
#include "kicad/kicad_library.h"
#include "library/console.h"
#include "library/name_match.h"

namespace {

bool createFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder, error);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

}  // namespace

void kicadCommand(Session& session, const Words& words) {
  const std::string& first = word(words, 1);
  if (first.empty() || first == "/?" || first == "/h" || first == "/H") {
    out("\n KiCad <folder> [pname] [pname] ...\n\n"
        "   Writes the footprints matching a pname (default * (all)) to the KiCad\n"
        "   footprint library <folder>.pretty, one <name>.kicad_mod file each\n");
    return;
  }
  const std::string folder = kicad::libraryFolder(words[1]);
  Words patterns(words.begin() + 2, words.end());
  if (patterns.empty()) patterns.push_back("*");
  out("\n");

  Library& library = session.openLibrary;
  std::vector<bool> handled(library.count(), false);
  kicad::FileNamer namer;
  bool folderReady = false;
  unsigned written = 0;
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
      }
      bool repeated = false;
      const std::string kicadName = namer.next(footprint.name, repeated);
      const std::string fileName = kicadName + kicad::FOOTPRINT_FILE_EXTENSION;
      const kicad::ExportedFootprint exported = kicad::exportFootprint(footprint, kicadName);
      const std::string path = joinPath(folder, fileName);
      std::string error = heldFileRole(session, path);
      if (!error.empty()) error = path + " is " + error + ", not replaced";
      if (!error.empty() || !kicad::writeFileReplacing(path, exported.text, error)) {
        out("  %-20s -- not written: %s --\n", name, error.c_str());
        out("\n  Export stopped, %u footprint%s written to %s\n", written,
            written == 1 ? "" : "s", folder.c_str());
        return;
      }
      ++written;
      if (repeated) {
        out("  %-20s written as %s (name repeats)\n", name, fileName.c_str());
      } else if (kicadName != footprint.name) {
        out("  %-20s written as %s\n", name, fileName.c_str());
      } else {
        out("  %-20s written\n", name);
      }
      for (const std::string& warning : exported.warnings) {
        out("      warning: %s\n", warning.c_str());
      }
    }
  }
  if (written == 0) {
    out("\n  Nothing to export...");
    return;
  }
  out("\n  %u footprint%s written to %s\n", written, written == 1 ? "" : "s", folder.c_str());
}
