// The library file reader: footprint records and pins.
#pragma once

#include <string>

#include "library/diagnostics.h"
#include "library/footprint.h"

// Reads every footprint of the text in `load.reader` into `library` (whose
// table must be empty), reporting through `load`. Returns the number read.
uint32_t readLibrary(LoadState& load, Library& library);

// Reads the n_pins record's count (the text after "n_pins:") and the pins of
// `footprint`. Returns when the footprint is complete or ended at an error.
void readPins(LoadState& load, Footprint& footprint, const char* afterKeyword);

// Reads a pin name at `cursor` (quoted, or one word up to a blank) into
// `destination`, at most size - 1 characters, and moves the cursor past it.
// A result below 1 means no name.
int readPinName(std::string& destination, const char*& cursor, size_t size);
