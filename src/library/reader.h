// The library file reader: footprint records and pins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/diagnostics.h"
#include "library/footprint.h"

// Reads every footprint of the text in `load.reader` into `library` (whose
// table must be empty), reporting through `load`. Returns the number read.
uint32_t readLibrary(LoadState& load, Library& library);

constexpr uint64_t NO_FOOTPRINT = UINT64_MAX;

// Where a footprint's name line is: its file offset, and the count of lines
// read up to it, the line itself included.
struct FootprintStart {
  uint64_t offset;
  unsigned lineNumber;
};

// Reads footprints into `library` as readLibrary does, from the reader's
// position on, until the next one would start at byte `stopAt` of the file
// or later, the library holds MAX_FOOTPRINTS, or an error stops the load.
// Returns the offset of the next footprint's name line, which the reader
// holds pushed back, or NO_FOOTPRINT when the file ends first or the load was
// stopped. `starts`, when given, gets where each footprint read starts.
uint64_t readFootprints(LoadState& load, Library& library, uint64_t stopAt,
                        std::vector<FootprintStart>* starts = nullptr);

// readLibrary is startReading, readFootprints to the end, then
// finishReading with what that returned: the footprint limit's warning, and
// the number read.
void startReading(LoadState& load, Library& library);
uint32_t finishReading(LoadState& load, Library& library, uint64_t next);

// Reads the n_pins record's count (the text after "n_pins:") and the pins of
// `footprint`. Returns when the footprint is complete or ended at an error.
void readPins(LoadState& load, Footprint& footprint, const char* afterKeyword);

// Reads a pin name at `cursor` (quoted, or one word up to a blank) into
// `destination`, at most size - 1 characters, and moves the cursor past it.
// A result below 1 means no name.
int readPinName(std::string& destination, const char*& cursor, size_t size);
