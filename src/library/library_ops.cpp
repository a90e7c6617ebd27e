/*
 * Removes, clears, moves, copies and finds footprints in a Library's vector of owning pointers.
 * Moves and copies share one path: the source index and the target are checked before anything
 * changes, a local pointer then holds the footprint, and place counts its data error and stores
 * it. A move hands over the pointer alone, while a copy builds a new footprint part by part.
 */
#include "library/library_ops.h"

#include <new>

#include "library/fatal.h"
#include "library/name_match.h"

void removeFootprint(Library& library, size_t index) {
  if (index >= library.count()) return;
  library.footprints.erase(library.footprints.begin() + index);
  library.changed = 1;
}

void clearLibrary(Library& library) {
  library.footprints.clear();
  library.attributes = 0;
  library.changed = 0;
  library.loadedInPart = false;
  library.errorList.clear();
  library.errorListMade = false;
  library.duplicateCount = 0;
  library.path.clear();
}

namespace {

// Whether a move or copy may write to the placement: an append slot below
// the limit, or an entry that exists.
bool targetAllowed(const Library& destination, Placement placement) {
  // An append to 8191 entries is allowed and one to 8192 is refused. Replacing leaves the count as
  // it is, so it also works in a full library.
  if (!placement) return destination.count() < MAX_FOOTPRINTS;
  return *placement < destination.footprints.size();
}

void place(Library& destination, Placement placement, std::unique_ptr<Footprint> footprint) {
  if (footprint->hasDataErrors()) destination.errorCount++;
  if (!placement) {
    destination.footprints.push_back(std::move(footprint));
  } else {
    destination.footprints[*placement] = std::move(footprint);
  }
}

// Copies with the fatal stop `code` should memory run out.
template <typename T>
void copyOrStop(T& to, const T& from, FatalCode code) {
  try {
    to = from;
  } catch (const std::bad_alloc&) {
    fatalError(code);
  }
}

}  // namespace

bool moveFootprint(Library& destination, Placement placement, Library& source,
                   size_t sourceIndex) {
  if (sourceIndex >= source.footprints.size()) return false;
  if (!targetAllowed(destination, placement)) return false;
  // The pointer is taken out first, so erase closes the gap over an empty one and the footprint
  // itself stays at its address.
  std::unique_ptr<Footprint> footprint = std::move(source.footprints[sourceIndex]);
  source.footprints.erase(source.footprints.begin() + static_cast<std::ptrdiff_t>(sourceIndex));
  place(destination, placement, std::move(footprint));
  return true;
}

bool copyFootprint(Library& destination, Placement placement, const Library& source,
                   size_t sourceIndex) {
  if (sourceIndex >= source.footprints.size()) return false;
  if (!targetAllowed(destination, placement)) return false;
  const Footprint& from = *source.footprints[sourceIndex];
  std::unique_ptr<Footprint> copy;
  try {
    copy.reset(new Footprint);
    // The header in one assignment; the arrays follow one by one so that
    // each can name its own failure.
    static_cast<FootprintHeader&>(*copy) = from;
  } catch (const std::bad_alloc&) {
    fatalError(FATAL_COPY_FOOTPRINT);
  }
  copyOrStop(copy->texts, from.texts, FATAL_COPY_TEXTS);
  copyOrStop(copy->glueSpots, from.glueSpots, FATAL_COPY_GLUE);
  // Sizing the array with empty polylines first keeps its failure, code 3607, apart from that of
  // the corners below, code 3616.
  try {
    copy->polylines.resize(from.polylines.size());
  } catch (const std::bad_alloc&) {
    fatalError(FATAL_COPY_POLYLINES);
  }
  for (size_t i = 0; i < from.polylines.size(); ++i) {
    // Only the corners need memory of their own.
    copyOrStop(copy->polylines[i], from.polylines[i], FATAL_COPY_CORNERS);
  }
  copyOrStop(copy->pins, from.pins, FATAL_COPY_PINS);
  // Placing comes last because it destroys `from` when an entry is replaced by a copy of itself.
  place(destination, placement, std::move(copy));
  return true;
}

std::optional<size_t> findFootprint(const std::string& pattern, size_t start,
                                    const Library& library) {
  // A start at or past the end finds nothing, so a search can go on from a match at its index plus
  // one.
  for (size_t i = start; i < library.footprints.size(); ++i) {
    if (matchName(library.footprints[i]->name, pattern)) return i;
  }
  return std::nullopt;
}
