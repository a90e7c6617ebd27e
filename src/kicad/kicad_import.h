// One KiCad footprint file (.kicad_mod, s-expression format up to version
// 20211014, or the older "module" form) as a footprint of the data model.
// docs/kicad-import.md states the mapping and why.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/footprint.h"

namespace kicad {

// A warning of one footprint: `kind` is the fixed text the end-of-import
// summary counts by, `detail` what the footprint's own line adds.
struct ImportWarning {
  std::string kind;
  std::string detail;
};

struct ImportedFootprint {
  // Null when the footprint is refused; `refusal` then says why.
  std::unique_ptr<Footprint> footprint;
  // The footprint as the library writer writes it in a library of its own,
  // the text the read-back check read; a library's text is its footprints'
  // texts one after another.
  std::string libraryText;
  std::string refusal;
  // What was lost or changed but does not change copper or holes.
  std::vector<ImportWarning> warnings;
  // What the library has no place for at all (Fab layer, 3D models, tags,
  // keep-outs, per-pad clearances), once each.
  std::vector<std::string> leftOut;
};

// The file's bytes as the footprint named `name` (KiCad names a footprint by
// its file, whatever the file says inside; the name is UTF-8).
ImportedFootprint importFootprint(std::string_view fileText, const std::string& name);

// Reads the file at `path` (at most the s-expression reader's size limit)
// and imports it; an unreadable or oversized file is refused.
ImportedFootprint importFootprintFile(const std::string& path, const std::string& name);

}  // namespace kicad
