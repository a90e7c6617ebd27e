#include "commands/rename_sort.h"

#include <algorithm>
#include <cstring>

#include "commands/edit_words.h"
#include "commands/list.h"
#include "library/console.h"
#include "library/library_ops.h"
#include "library/name_match.h"
#include "library/writer.h"

std::optional<size_t> findNthByName(const std::string& name, int n, const Library& library) {
  for (size_t i = 0; i < library.footprints.size(); ++i) {
    if (library.footprints[i]->name != name) continue;
    if (n < 2) return i;
    n--;
  }
  return std::nullopt;
}

namespace {

// One ordering pass: stable, so names the pass finds equal keep their order,
// which is what repeated neighbour exchange of strictly misordered entries
// gives. Marks every footprint whose name the pass finds equal to another's
// (equal names end up side by side). True when the order changed, which is
// exactly when some neighbours were strictly out of order beforehand.
bool orderingPass(Library& library, bool descending,
                  int (*compare)(const std::string&, const std::string&), uint32_t mark) {
  auto before = [&](const std::unique_ptr<Footprint>& a, const std::unique_ptr<Footprint>& b) {
    int c = compare(a->name, b->name);
    return descending ? c > 0 : c < 0;
  };
  auto& table = library.footprints;
  bool moved = !std::is_sorted(table.begin(), table.end(), before);
  if (moved) std::stable_sort(table.begin(), table.end(), before);
  for (size_t i = 1; i < table.size(); ++i) {
    if (compare(table[i - 1]->name, table[i]->name) == 0) {
      table[i - 1]->nameFlags |= mark;
      table[i]->nameFlags |= mark;
    }
  }
  return moved;
}

const char* ordinalSuffix(int n) {
  switch (n) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

}  // namespace

void sortLibrary(Library& library, bool descending) {
  library.duplicateCount = 0;
  for (auto& footprint : library.footprints) footprint->nameFlags = 0;
  if (orderingPass(library, descending, compareNames, NAME_DUPLICATE)) library.changed = 1;
  if (orderingPass(library, descending, compareNamesFolded, NAME_CASE_MATCH)) library.changed = 1;
  // The load's record warnings are not kept: from here on the warning total
  // holds the case-only name matches.
  library.warningCount = 0;
  library.duplicateCount = 0;
  for (const auto& footprint : library.footprints) {
    if (footprint->nameFlags & NAME_DUPLICATE) {
      library.duplicateCount++;
    } else if (footprint->nameFlags & NAME_CASE_MATCH) {
      library.warningCount++;
    }
  }
}

void renCommand(Session& session, Words& words) {
  int n = 1;
  if (words.size() >= 4) leadingInteger(words[3], n);
  // An empty new name ("") counts as a missing one: saved, it would be a bad
  // name record when the library is next read.
  if (words.size() < 3 || n < 1 || words[2].empty()) {
    out("\n  ?");
    return;
  }
  Library& open = session.openLibrary;
  const std::string& oldName = words[1];
  const std::string& newName = words[2];
  // Longer names would not fit a saved name line.
  if (newName.size() > MAX_SAVED_NAME_LENGTH) {
    out("\n  Name too long: \"%s\"", newName.c_str());
    return;
  }
  // A name record holds its name between double quotes, without an escape:
  // a name with a quote in it would be saved as a different, shorter name.
  if (newName.find('"') != std::string::npos) {
    out("\n  Name can't contain a double quote: %s", newName.c_str());
    return;
  }
  // The reader drops the blanks in front of a name and ends a footprint at a
  // line of blanks: a name with blanks or tabs at either end would not come
  // back as it was saved.
  if (strchr(" \t", newName.front()) || strchr(" \t", newName.back())) {
    out("\n  Name can't begin or end with a blank or tab: \"%s\"", newName.c_str());
    return;
  }
  // The new name is taken as a pattern: Ren A B* refuses while any name
  // begins with B.
  if (findFootprint(newName, 0, open)) {
    out("\n  %s already exists", newName.c_str());
    return;
  }
  std::optional<size_t> index = findNthByName(oldName, n, open);
  if (!index) {
    out("\n  \"%s\" (%d) not found", oldName.c_str(), n);
    return;
  }
  setLimited(open.footprints[*index]->name, newName, MAX_NAME_LENGTH);
  open.changed = 1;
  out("\n    %d%s \"%s\" renamed to \"%s\"", n, ordinalSuffix(n), oldName.c_str(),
      newName.c_str());
}

void sortCommand(Session& session, Words& words) {
  bool descending = words.size() >= 2 && !words[1].empty() && words[1][0] == '-';
  sortLibrary(session.openLibrary, descending);
  listSummary(session.openLibrary);
}
