// Creating, moving and freeing footprint records of a Library.
#pragma once

#include <optional>
#include <string>

#include "library/footprint.h"

// Removes entry `index` (nothing when it is not below count), closes the gap
// and sets `changed`.
void removeFootprint(Library& library, size_t index);

// Frees every footprint; count, path, attributes, changed and duplicateCount
// become empty. errorCount and warningCount are left for the next load.
void clearLibrary(Library& library);

// Where a move or copy puts the footprint: in place of an entry, or after
// the last one (APPEND).
using Placement = std::optional<size_t>;
constexpr std::nullopt_t APPEND = std::nullopt;

// Hands the footprint at `sourceIndex` over to `destination`, in place of
// entry `placement` or appended. Raises the destination's errorCount when the
// footprint has data errors. False when the source entry or the entry to
// replace does not exist, or an append would pass MAX_FOOTPRINTS.
bool moveFootprint(Library& destination, Placement placement, Library& source,
                   size_t sourceIndex);

// As moveFootprint, but puts a deep copy there and leaves the source alone.
// Memory exhaustion ends the program (codes 3575 to 3630).
bool copyFootprint(Library& destination, Placement placement, const Library& source,
                   size_t sourceIndex);

// Index of the first footprint at or after `start` whose name matches the
// wildcard pattern.
std::optional<size_t> findFootprint(const std::string& pattern, size_t start,
                                    const Library& library);
