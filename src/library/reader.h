// The library file reader: footprint records and pins.
#pragma once

#include "library/diagnostics.h"
#include "library/footprint.h"

// Reads every footprint of the text in `load.reader` into `library` (whose
// table must be empty), reporting through `load`. Returns the number read.
uint32_t readLibrary(LoadState& load, Library& library);

// Reads the n_pins record's count (the text after "n_pins:") and the pins of
// `footprint`. Returns when the footprint is complete or ended at an error.
void readPins(LoadState& load, Footprint& footprint, const char* afterKeyword);
