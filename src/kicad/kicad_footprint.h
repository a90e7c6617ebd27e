// One footprint of the data model as the text of a KiCad footprint file
// (s-expression format, version 20211014). docs/kicad-export.md states the
// mapping and why.
#pragma once

#include <string>
#include <vector>

#include "library/footprint.h"

namespace kicad {

constexpr const char* FOOTPRINT_FORMAT_VERSION = "20211014";

struct ExportedFootprint {
  std::string text;                   // the whole .kicad_mod file
  std::vector<std::string> warnings;  // what KiCad cannot hold as it is, particular to
                                      // this footprint (they name its pins)
  std::vector<std::string> sharedWarnings;  // the same words for every footprint they
                                            // concern, so a command can gather them
  // Not empty when the footprint cannot be written: the field (and its item)
  // whose length KiCad cannot hold; text and warnings are then empty.
  std::string refusal;
};

// `kicadName` is the name KiCad knows the footprint by (its file name
// without ".kicad_mod"); the footprint's own name becomes the value text.
ExportedFootprint exportFootprint(const Footprint& footprint, const std::string& kicadName);

// Largest distance between an exported elliptic outline side and the line
// segments that stand for it, in millimetres.
constexpr double ELLIPSE_TOLERANCE_MM = 0.001;
// The most segments one elliptic side is written as. At this bound the
// tolerance holds for half-axes up to 8 * 0.001 / (pi/2 / 256)^2 = 212 mm;
// a larger side strays by at most 4.71e-6 of its larger half-axis (at most
// 0.0202 mm for the largest side KiCad holds, 4294.967 mm).
constexpr int MAX_ELLIPSE_SEGMENTS = 256;

}  // namespace kicad
