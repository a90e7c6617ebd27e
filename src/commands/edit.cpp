#include "commands/edit.h"

#include <algorithm>
#include <optional>

#include "commands/edit_words.h"
#include "commands/scratch_library.h"
#include "library/console.h"
#include "library/diagnostics.h"
#include "library/library_ops.h"
#include "library/loader.h"
#include "library/name_index.h"
#include "library/name_match.h"

namespace {

bool isWildcardPattern(const std::string& pattern) {
  return pattern.find_first_of("*?") != std::string::npos;
}

// Takes the footprint's share out of the library totals before it goes.
// warningCount is left alone: it also holds the load's record warnings, which
// cannot be told apart from the case-only name matches afterwards.
void reportRemoval(Library& library, const Footprint& footprint) {
  out("\n    %s removed", footprint.name.c_str());
  if (footprint.hasDataErrors() && library.errorCount > 0) library.errorCount--;
  if ((footprint.nameFlags & NAME_DUPLICATE) && library.duplicateCount > 0) {
    library.duplicateCount--;
  }
}

bool removable(const Footprint& footprint, bool errorsOnly) {
  return !errorsOnly || footprint.hasDataErrors();
}

const char* pluralS(int count) { return count == 1 ? "" : "s"; }

}  // namespace

int deleteFootprints(Library& library, const std::string& pattern, int n, bool errorsOnly) {
  int removed = 0;
  if (isWildcardPattern(pattern)) {
    // Every match goes, in library order. The survivors are moved up in one
    // pass instead of closing the gap once per removal.
    auto& table = library.footprints;
    size_t kept = 0;
    for (size_t i = 0; i < table.size(); ++i) {
      Footprint& footprint = *table[i];
      if (matchName(footprint.name, pattern) && removable(footprint, errorsOnly)) {
        reportRemoval(library, footprint);
        table[i].reset();
        removed++;
      } else {
        if (kept != i) table[kept] = std::move(table[i]);
        kept++;
      }
    }
    table.resize(kept);
    if (removed > 0) library.changed = 1;
  } else {
    // Without wildcards only the n-th footprint of exactly that name is a
    // candidate; with errorsOnly the first such one that has data errors.
    size_t position = 0;
    for (;;) {
      std::optional<size_t> match = findFootprint(pattern, position, library);
      if (!match) break;
      position = *match + 1;
      if (n > 1) {
        n--;
        continue;
      }
      const Footprint& footprint = *library.footprints[*match];
      if (!removable(footprint, errorsOnly)) continue;
      reportRemoval(library, footprint);
      removeFootprint(library, *match);
      removed++;
      break;
    }
  }
  if (library.count() == 0) {
    library.changed = 0;
    library.duplicateCount = 0;
    library.errorCount = 0;
  }
  return removed;
}

void addCommand(Session& session, Words& words) {
  if (words.size() < 3) {
    out("\nMissing parameters");
    return;
  }
  Library& open = session.openLibrary;
  Library& scratch = session.scratchLibrary;
  const std::string& pattern = words[2];

  int loaded = loadScratchLibrary(session, words[1]);
  if (loaded >= 0) printErrorList(scratch);
  if (loaded <= 0) {
    reportNothingLoaded(loaded, words[1]);
    clearLibrary(scratch);
    return;
  }

  // The entries of each exact name in the open library. Appends add to it and
  // a replacement keeps the name at its entry, so it stays right throughout.
  // The name is compared exactly: taken as a pattern, a name holding "*" or
  // "?" would find, and replace, a footprint of a different name.
  NameIndex entries(open);

  // Taking a footprint leaves an empty slot in the scratch table rather than
  // closing the gap each time; the table is cleared at the end anyway.
  auto& candidates = scratch.footprints;
  int added = 0;
  bool full = false;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Footprint& footprint = *candidates[i];
    if (!matchName(footprint.name, pattern)) continue;
    const std::string name = footprint.name;
    if (footprint.hasDataErrors()) {
      out("\n  %s \"%s\" has errors, skipped", words[1].c_str(), name.c_str());
      continue;
    }
    const std::optional<size_t> existing = entries.find(name);
    const bool replacing = existing.has_value();
    if (replacing && !session.confirm(formatText("%s exists, replace?", name.c_str()))) continue;
    if (!replacing && open.count() >= MAX_FOOTPRINTS) {
      out("\n  Library full, %s not added", name.c_str());
      full = true;
      break;
    }
    out("\n  %s %s", replacing ? "Replacing" : "Adding", name.c_str());
    if (replacing) {
      std::unique_ptr<Footprint>& entry = open.footprints[*existing];
      if (entry->hasDataErrors() && open.errorCount > 0) open.errorCount--;
      entry = std::move(candidates[i]);
    } else {
      entries.add(name, open.footprints.size());
      open.footprints.push_back(std::move(candidates[i]));
    }
    open.changed = 1;
    added++;
  }
  if (added == 0 && !full) out("\n  %s not found", pattern.c_str());
  out("\n  %d footprints added/updated from %s", added, scratch.path.c_str());

  candidates.erase(std::remove(candidates.begin(), candidates.end(), nullptr), candidates.end());
  clearLibrary(scratch);
}

void cleanCommand(Session& session, Words& words) {
  if (words.size() < 2) words.push_back("*");
  const std::string& pattern = words[1];
  if (!pattern.empty() && pattern[0] == '*' &&
      !session.confirm("Remove ALL footprints with data errors?")) {
    return;
  }
  int removed = deleteFootprints(session.openLibrary, pattern, 0, true);
  if (removed > 0) session.openLibrary.changed = 1;
  out("\n  %d footprint%s removed", removed, pluralS(removed));
}

void delCommand(Session& session, Words& words) {
  if (words.size() < 2) {
    out("\n  Nothing to delete...");
    return;
  }
  const std::string& pattern = words[1];
  if (!pattern.empty() && pattern[0] == '*' && !session.confirm("Remove all?")) return;
  int n = 0;
  if (words.size() >= 3 && !leadingInteger(words[2], n)) n = 0;
  int removed = deleteFootprints(session.openLibrary, pattern, n, false);
  if (removed > 0) session.openLibrary.changed = 1;
  out("\n  %d footprint%s removed", removed, pluralS(removed));
}
