// Creating, moving and freeing footprint records of a Library.
#pragma once

#include <string>

#include "library/footprint.h"

// Frees the footprint's texts, glue spots, polylines (with their corners) and
// pins. A null footprint is ignored.
void freeFootprintContents(Footprint* footprint);

// Removes entry `index` (nothing when it is not below count), closes the gap
// and sets `changed`.
void removeFootprint(Library& library, uint32_t index);

// Frees every footprint; count, path, attributes, changed and duplicateCount
// become empty. errorCount and warningCount are left for the next load.
void clearLibrary(Library& library);

// Hands the footprint at `sourceIndex` over to `destination`: appended when
// `destinationIndex` is negative, else in place of that entry. Raises the
// destination's errorCount when the footprint has data errors. 0 on success,
// -1 when the source entry does not exist or an append would pass
// MAX_FOOTPRINTS.
int moveFootprint(Library& destination, int destinationIndex, Library& source,
                  uint32_t sourceIndex);

// As moveFootprint, but puts a deep copy there and leaves the source alone.
// Memory exhaustion ends the program (codes 3575 to 3630).
int copyFootprint(Library& destination, int destinationIndex, const Library& source,
                  uint32_t sourceIndex);

// Index of the first footprint at or after `start` (negative counts as 0)
// whose name matches the wildcard pattern, or -1.
int findFootprint(const std::string& pattern, int start, const Library& library);
