#include "commands/import.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "kicad/kicad_import.h"
#include "kicad/kicad_library.h"
#include "library/console.h"
#include "library/diagnostics.h"
#include "library/name_index.h"
#include "library/name_match.h"
#include "library/text_encoding.h"
#include "library/writer.h"
#include "platform/platform.h"

namespace {

// Names shown in a summary line; the count says how many there are in all.
constexpr size_t SUMMARY_NAMES = 3;

struct FolderEntry {
  std::string fileName;  // as on the disk
  std::string name;      // the footprint's name: the file name without its extension (UTF-8)
};

// The folder as named when it is one, else with ".pretty" added.
std::string resolveFolder(const std::string& given) {
  std::error_code error;
  if (std::filesystem::is_directory(given, error)) return given;
  return kicad::libraryFolder(given);
}

bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return false;
  std::filesystem::directory_iterator it(folder, error), end;
  if (error) return false;
  const std::string extension = kicad::FOOTPRINT_FILE_EXTENSION;
  for (; it != end; it.increment(error)) {
    if (error) return false;
    const std::string fileName = it->path().filename().string();
    if (fileName.size() <= extension.size() ||
        fileName.compare(fileName.size() - extension.size(), extension.size(), extension) != 0) {
      continue;
    }
    std::error_code kind;
    if (it->is_directory(kind)) continue;
    entries.push_back({fileName, fileName.substr(0, fileName.size() - extension.size())});
  }
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.fileName < b.fileName; });
  return true;
}

struct Outcome {
  FolderEntry entry;
  kicad::ImportedFootprint imported;
  bool accepted = false;  // imported (the footprint may since have moved on)
  bool declined = false;  // its name exists and the replacement was declined
};

// Counts of one kind of finding over an import, with the first names.
struct Tally {
  size_t count = 0;
  std::vector<std::string> names;
  void add(const std::string& name) {
    if (count++ < SUMMARY_NAMES) names.push_back(name);
  }
};

// The kind of a refusal: its reason without the pad and line that locate it.
std::string refusalKind(const std::string& reason) {
  size_t cut = reason.size();
  for (const char* marker : {" (pad ", " at line "}) {
    cut = std::min(cut, reason.find(marker));
  }
  return reason.substr(0, cut);
}

class Summary {
 public:
  void count(const Outcome& outcome) {
    if (outcome.declined) return;
    const std::string& name = outcome.entry.name;
    if (!outcome.accepted) {
      refused_[refusalKind(outcome.imported.refusal)].add(name);
      return;
    }
    for (const kicad::ImportWarning& warning : outcome.imported.warnings) {
      add(warned_, warnedOrder_, warning.kind, name);
    }
    for (const std::string& item : outcome.imported.leftOut) add(leftOut_, leftOutOrder_, item, name);
  }
  void print() const {
    for (const auto& [kind, tally] : refused_) line("refused", kind, tally);
    for (const std::string& kind : warnedOrder_) line("warning", kind, warned_.at(kind));
    for (const std::string& kind : leftOutOrder_) {
      line("not kept (the library has no place for it)", kind, leftOut_.at(kind));
    }
  }

 private:
  static void add(std::map<std::string, Tally>& tallies, std::vector<std::string>& order,
                  const std::string& kind, const std::string& name) {
    auto [it, inserted] = tallies.try_emplace(kind);
    if (inserted) order.push_back(kind);
    it->second.add(name);
  }
  static void line(const char* what, const std::string& kind, const Tally& tally) {
    std::string names;
    for (const std::string& name : tally.names) (names.empty() ? names : names += ", ") += name;
    if (tally.count > tally.names.size()) names += ", ...";
    out("\n  %s: %s: %zu footprint%s (%s)", what, kind.c_str(), tally.count,
        tally.count == 1 ? "" : "s", textToUtf8(names).c_str());
  }
  std::map<std::string, Tally> refused_, warned_, leftOut_;
  std::vector<std::string> warnedOrder_, leftOutOrder_;
};

void printUsage() {
  out("\n Import <folder> [pname] [pname] ...\n\n"
      "   Reads the footprints matching a pname (default * (all)) from the KiCad\n"
      "   footprint library <folder>.pretty into the open library\n");
}

// Imports the files of the folder whose names match a pattern, in file-name
// order. False, having said why, when the folder cannot be read or holds
// more than any library can take.
// Each footprint taken is kept as the footprint itself or, with `asText`,
// as its text for a library file only.
bool importFolder(const std::string& folder, const std::vector<std::string>& patterns,
                  std::vector<Outcome>& outcomes, bool asText = false) {
  std::vector<FolderEntry> entries;
  if (!listFolder(folder, entries)) {
    out("\n  Unable to read folder %s\n", folder.c_str());
    return false;
  }
  // No library takes more than MAX_FOOTPRINTS new footprints and as many
  // replaced ones: past twice that the import fails whatever the rest holds,
  // so the rest is not read (the footprints read wait in memory).
  size_t accepted = 0;
  for (const FolderEntry& entry : entries) {
    if (accepted > 2 * size_t(MAX_FOOTPRINTS)) {
      out("\n  %s holds more footprints than a library can take, nothing imported\n",
          folder.c_str());
      return false;
    }
    const std::string stored = utf8ToStoredText(entry.name);
    bool wanted = false;
    for (const std::string& pattern : patterns) wanted = wanted || matchName(stored, pattern);
    if (!wanted) continue;
    Outcome outcome;
    outcome.entry = entry;
    outcome.imported = kicad::importFootprintFile(
        (std::filesystem::path(folder) / entry.fileName).string(), entry.name);
    outcome.accepted = outcome.imported.footprint != nullptr;
    if (asText) {
      outcome.imported.footprint.reset();
    } else {
      std::string().swap(outcome.imported.libraryText);
    }
    accepted += outcome.accepted ? 1 : 0;
    outcomes.push_back(std::move(outcome));
  }
  return true;
}

void printOutcome(const Outcome& outcome, const char* replacing) {
  const kicad::ImportedFootprint& imported = outcome.imported;
  const std::string name = textToUtf8(outcome.entry.name);
  if (!outcome.accepted) {
    out("\n  %-20s refused: %s (%s)", name.c_str(), textToUtf8(imported.refusal).c_str(),
        outcome.entry.fileName.c_str());
    return;
  }
  out("\n  %-20s imported%s%s", name.c_str(), imported.warnings.empty() ? "" : " with warnings",
      replacing);
  for (const kicad::ImportWarning& warning : imported.warnings) {
    const std::string& text = warning.detail.empty() ? warning.kind : warning.detail;
    out("\n      warning: %s", text.c_str());
  }
}

void printTotal(const std::vector<Outcome>& outcomes, size_t added, const std::string& folder,
                const char* into) {
  size_t warned = 0, refused = 0, declined = 0;
  for (const Outcome& outcome : outcomes) {
    if (!outcome.accepted) {
      ++refused;
    } else if (outcome.declined) {
      ++declined;
    } else if (!outcome.imported.warnings.empty()) {
      ++warned;
    }
  }
  const std::string notReplaced =
      declined == 0 ? "" : ", " + std::to_string(declined) + " not replaced";
  out("\n\n  %zu footprint%s imported (%zu with warnings), %zu refused%s, from %s%s\n", added,
      added == 1 ? "" : "s", warned, refused, notReplaced.c_str(), folder.c_str(), into);
  Summary summary;
  for (const Outcome& outcome : outcomes) summary.count(outcome);
  summary.print();
  out("\n");
}

}  // namespace

void importCommand(Session& session, const Words& words) {
  const std::string& first = word(words, 1);
  if (first.empty() || first == "/?" || first == "/h" || first == "/H") {
    printUsage();
    return;
  }
  const std::string folder = resolveFolder(first);
  std::vector<std::string> patterns(words.begin() + 2, words.end());
  if (patterns.empty()) patterns.push_back("*");
  std::vector<Outcome> outcomes;
  if (!importFolder(folder, patterns, outcomes)) return;
  if (outcomes.empty()) {
    out("\n  No footprint of %s matches\n", folder.c_str());
    return;
  }

  Library& open = session.openLibrary;
  NameIndex entries(open);
  // The limit is checked before anything is added: an import is taken whole
  // or not at all as far as room goes.
  std::set<std::string> newNames;
  for (const Outcome& outcome : outcomes) {
    const auto& footprint = outcome.imported.footprint;
    if (footprint && !entries.find(footprint->name)) newNames.insert(footprint->name);
  }
  if (open.count() + newNames.size() > MAX_FOOTPRINTS) {
    out("\n  %zu new footprints would make the library hold more than %u, nothing imported\n",
        newNames.size(), MAX_FOOTPRINTS);
    return;
  }
  size_t added = 0;
  for (Outcome& outcome : outcomes) {
    auto& footprint = outcome.imported.footprint;
    if (!footprint) {
      printOutcome(outcome, "");
      continue;
    }
    const std::string name = footprint->name;
    const std::optional<size_t> existing = entries.find(name);
    if (existing && !session.confirm(formatText("%s exists, replace?", name.c_str()))) {
      out("\n  %-20s not replaced", textToUtf8(name).c_str());
      outcome.declined = true;
      continue;
    }
    printOutcome(outcome, existing ? ", replacing the footprint of that name" : "");
    if (existing) {
      std::unique_ptr<Footprint>& entry = open.footprints[*existing];
      if (entry->hasDataErrors() && open.errorCount > 0) open.errorCount--;
      entry = std::move(footprint);
    } else {
      entries.add(name, open.footprints.size());
      open.footprints.push_back(std::move(footprint));
    }
    open.changed = 1;
    ++added;
  }
  printTotal(outcomes, added, folder, "");
}

bool importNewLibrary(const std::string& given, const std::string& libraryPath) {
  const std::string folder = resolveFolder(given);
  std::vector<Outcome> outcomes;
  if (!importFolder(folder, {"*"}, outcomes, true)) return false;
  size_t importable = 0;
  for (const Outcome& outcome : outcomes) importable += outcome.accepted ? 1 : 0;
  if (importable > MAX_FOOTPRINTS) {
    out("\n  %s holds %zu footprints, more than a library holds (%u); nothing written\n",
        folder.c_str(), importable, MAX_FOOTPRINTS);
    return false;
  }
  for (Outcome& outcome : outcomes) printOutcome(outcome, "");
  printTotal(outcomes, importable, folder, (" into " + libraryPath).c_str());
  if (importable == 0) {
    out("\n  Nothing imported, %s not written\n", libraryPath.c_str());
    return false;
  }
  // As Save As writes: beside the target, put in place only when whole.
  platform::ReplacingFile file(libraryPath);
  platform::File stream = file.takeStream();
  if (!stream) {
    out("\n  Open failed!");
    return false;
  }
  // The footprints' texts, checked to read back: one after another they are
  // the library as the writer writes it (each ends with the blank line that
  // parts a footprint from the next, as the library ends with one).
  bool written = true;
  for (const Outcome& outcome : outcomes) {
    const std::string& text = outcome.imported.libraryText;
    if (!outcome.accepted || text.empty()) continue;
    written = written && fwrite(text.data(), 1, text.size(), stream.get()) == text.size();
  }
  written = written && !ferror(stream.get());
  if (!written || !file.finish(stream) || !file.putInPlace()) {
    out("\n  Write failed!");
    return false;
  }
  out("\n  save complete\n");
  return true;
}
