// What KiCad's footprint files and the library share, fixed once for the
// import (and for any other code that needs to agree with it).
#pragma once

namespace kicad {

// The latest footprint file format the import has been proven on (KiCad 6).
constexpr long FOOTPRINT_FORMAT_VERSION_READ = 20211014;

// A library pin name cannot be empty (the reader refuses an empty quoted
// name), but KiCad pads often have no number (non-plated holes, mounting
// pads). Such a pad becomes a pin of this name, which stands for the empty
// number and is to be written back as an empty number.
constexpr const char* EMPTY_PAD_NUMBER = "~";

// KiCad holds lengths as whole nanometres: a millimetre value read from a
// file is rounded to them (half away from zero).
constexpr double NM_PER_MM = 1e6;

// The farthest a chord that stands for a circular arc strays from it.
constexpr double CHORD_TOLERANCE_MM = 0.001;

}  // namespace kicad
