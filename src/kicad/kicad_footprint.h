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
  std::vector<std::string> warnings;  // what KiCad cannot hold as it is
};

// `kicadName` is the name KiCad knows the footprint by (its file name
// without ".kicad_mod"); the footprint's own name becomes the value text.
ExportedFootprint exportFootprint(const Footprint& footprint, const std::string& kicadName);

// Largest distance between an exported elliptic outline side and the line
// segments that stand for it, in millimetres.
constexpr double ELLIPSE_TOLERANCE_MM = 0.001;

}  // namespace kicad
