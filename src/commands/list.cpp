/*
 * Prints a loaded library, either as one numbered line per footprint or as a block of details for
 * each footprint that matches a pattern. listCommand picks the view by the number of words and,
 * when a library is named, loads it into the session's scratch library and clears that afterwards.
 * Both views share the header and the totals. Markers and totals come from flags and counters
 * already set in the library; nothing is counted again here.
 */
#include "commands/list.h"

#include "commands/scratch_library.h"
#include "library/console.h"
#include "library/diagnostics.h"
#include "library/library_ops.h"
#include "library/loader.h"
#include "library/name_match.h"
#include "platform/platform.h"

std::string quotedPath(const std::string& path) {
  if (path.find(' ') == std::string::npos) return path;
  return "\"" + path + "\"";
}

namespace {

// Completes "entr": 1 gives "1 entry", while 0 and 2 give "0 entries" and "2 entries".
const char* entryEnding(uint32_t count) { return count == 1 ? "y" : "ies"; }

enum class View { Summary, Details };

// The detail view's header stands one blank line closer to what came before.
void printHeader(const Library& library, View view) {
  std::string path = quotedPath(library.path);
  // Just this one bit is tested; other attribute bits may be set without the marker appearing.
  const char* readOnly = (library.attributes & ATTRIBUTE_READ_ONLY) ? " (R-O)" : "";
  uint32_t count = library.count();
  if (view == View::Summary) {
    out("\n\nFile: %s%s, %u entr%s\n", path.c_str(), readOnly, count, entryEnding(count));
  } else {
    out("\nFile: %s%s, %u entr%s\n", path.c_str(), readOnly, count, entryEnding(count));
  }
}

// An exact duplicate carries both flags; only the duplicate marker is shown.
const char* nameMarker(const Footprint& footprint) {
  if (footprint.nameFlags & NAME_DUPLICATE) return "** Error: Duplicate name **";
  if (footprint.nameFlags & NAME_CASE_MATCH) return "** Warning: Name match, dif by case only **";
  return "";
}

const char* errorMarker(const Footprint& footprint) {
  return footprint.hasDataErrors() ? "** Footprint data error(s) **" : "";
}

// NM footprints are shown in millimetres; every other unit (MIL, or none
// read) in mils.
bool shownInMillimetres(const Footprint& footprint) { return footprint.units == UNITS_NM; }

void printSize(const Footprint& footprint, double width, double height) {
  if (shownInMillimetres(footprint)) {
    out("%1.2lf x %1.2lf mm", width * INCH_TO_MM, height * INCH_TO_MM);
  } else {
    out("%1.1lf x %1.1lf mil", width * INCH_TO_MIL, height * INCH_TO_MIL);
  }
}

void printPoint(const Footprint& footprint, double x, double y) {
  if (shownInMillimetres(footprint)) {
    out("%1.2lf, %1.2lf mm", x * INCH_TO_MM, y * INCH_TO_MM);
  } else {
    out("%1.1lf, %1.1lf mil", x * INCH_TO_MIL, y * INCH_TO_MIL);
  }
}

void printCentroid(const Footprint& footprint) {
  out("\n    Centroid:  ");
  printPoint(footprint, footprint.centroidX, footprint.centroidY);
  out("  Type: ");
  switch (footprint.centroidType) {
    case 0:
      out("Default");
      break;
    case 1:
      out("User PLaced");
      break;
    // The type is not limited to the known values, so an unexpected one is shown by its number.
    default:
      out("Unknown (%u)", footprint.centroidType);
      break;
  }
  if (footprint.flags & FP_CENTROID_ANGLE) out("  Angle: %u", footprint.centroidAngle);
}

void printDetails(const Footprint& footprint) {
  // The blanks between the fields are printed even when both markers are empty, so a plain name is
  // followed by five blanks.
  out("\n\n  Name:   %s   %s  %s", footprint.name.c_str(), nameMarker(footprint),
      errorMarker(footprint));
  if (!footprint.author.empty()) out("\n    Author:    %s", footprint.author.c_str());
  if (!footprint.source.empty()) out("\n    Source:    %s", footprint.source.c_str());
  if (!footprint.description.empty()) out("\n    Desc:      %s", footprint.description.c_str());
  out("\n    Courtyard: ");
  // selRect holds two corners as x, y, x, y, so the width is [2] - [0] and the height [3] - [1].
  printSize(footprint, footprint.selRect[2] - footprint.selRect[0],
            footprint.selRect[3] - footprint.selRect[1]);
  if (footprint.flags & FP_CENTROID) printCentroid(footprint);
  // size() returns a size_t, which can be wider than the unsigned that %u takes from a variable
  // argument list, so the sizes are cast.
  out("\n    Pins: %u  Polygons: %u  Text Blocks: %u", footprint.pinCount(),
      static_cast<unsigned>(footprint.polylines.size()),
      static_cast<unsigned>(footprint.texts.size()));
  // The flag decides, not the number of spots: with it set, a count of 0 is printed too.
  if (footprint.flags & FP_GLUE) {
    out("  Glue Spots: %u", static_cast<unsigned>(footprint.glueSpots.size()));
  }
}

// Guards the error list, which a library can hold even when its three totals are zero.
bool anyTotal(const Library& library) {
  return library.duplicateCount != 0 || library.warningCount != 0 || library.errorCount != 0;
}

}  // namespace

// Each line brings its own leading line break and ends without one, so what follows must start
// with a break. Zero is ruled out first, so "less than 2" means exactly one.
void listTotals(const Library& library) {
  if (library.duplicateCount != 0) {
    out("\n  ** %u duplicate name%s found **", library.duplicateCount,
        library.duplicateCount < 2 ? "" : "s");
  }
  if (library.warningCount != 0) {
    out("\n  ** %u warning%s found **", library.warningCount,
        library.warningCount < 2 ? "" : "s");
  }
  if (library.errorCount != 0) {
    out("\n  ** %u Footprint%s data error(s) **", library.errorCount,
        library.errorCount == 1 ? " has" : "s have");
  }
}

void listSummary(const Library& library) {
  printHeader(library, View::Summary);
  uint32_t number = 1;
  for (const auto& footprint : library.footprints) {
    // The number is the position in the library, from 1. Three digits is a minimum width: 1000 is
    // printed whole and just moves the rest along.
    out("\n  %3u \"%s\" %s  %s", number++, footprint->name.c_str(), nameMarker(*footprint),
        errorMarker(*footprint));
  }
  out("\n");
  listTotals(library);
}

void listDetails(const Library& library, const std::string& pattern) {
  printHeader(library, View::Details);
  bool matched = false;
  for (const auto& footprint : library.footprints) {
    if (!matchName(footprint->name, pattern)) continue;
    matched = true;
    printDetails(*footprint);
  }
  out("\n");
  // The totals cover the whole library, not just the footprints that matched.
  listTotals(library);
  if (anyTotal(library)) printErrorList(library);
  // Printed last, after the totals and error list, which appear even when nothing matched.
  if (!matched) out("\n  \"%s\" not found...", pattern.c_str());
}

void listCommand(Session& session, Words& words) {
  // The command word itself is counted, so a size of 1 is a bare List. With more than three words,
  // those after the third are ignored.
  if (words.size() == 1) {
    listSummary(session.openLibrary);
    return;
  }
  if (words.size() == 2) {
    listDetails(session.openLibrary, words[1]);
    return;
  }
  Library& scratch = session.scratchLibrary;
  int loaded = loadScratchLibrary(session, words[1]);
  if (loaded > 0) {
    // The detail view prints this load's error list itself.
    listDetails(scratch, words[2]);
  } else {
    reportNothingLoaded(loaded, words[1]);
  }
  // Runs on both paths, so the scratch library is left empty after a failed load too.
  clearLibrary(scratch);
}
