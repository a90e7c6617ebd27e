/*
 * Answers lookups with a hash probe, then a binary search in that name's positions.
 */
#include "library/name_index.h"

#include <algorithm>

NameIndex::NameIndex(const Library& library) {
  entries_.reserve(library.footprints.size());
  for (size_t i = 0; i < library.footprints.size(); ++i) add(library.footprints[i]->name, i);
}

std::optional<size_t> NameIndex::find(const std::string& name, size_t start) const {
  auto found = entries_.find(name);
  if (found == entries_.end()) return std::nullopt;
  // Needs positions added in rising order; with 2 and 5 held, start 3 gives 5 and start 6 nothing.
  auto at = std::lower_bound(found->second.begin(), found->second.end(), start);
  if (at == found->second.end()) return std::nullopt;
  return *at;
}

void NameIndex::add(const std::string& name, size_t index) { entries_[name].push_back(index); }
