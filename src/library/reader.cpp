// The library file reader: the scan for footprints, the header records and
// the outline polylines. The n_pins record hands over to the pin reader.
//
// Every record reads its values as sscanf's "%lf" and "%u" read them, straight
// into the footprint's fields, so a short record leaves the values it did read
// in place unless the record says otherwise. An error ends the footprint
// (the record functions return false); a warning does not.
#include "library/reader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "library/console.h"
#include "library/reader_support.h"

using namespace reading;

namespace {

// Between footprints a name line may be indented by one blank or tab at most.
bool isFootprintStart(const char* line) {
  if (*line == ' ' || *line == '\t') ++line;
  return startsWith(line, "name:");
}

// Leaves the name line pushed back for the header loop; false at the end of
// the file.
bool scanForFootprint(LineReader& reader) {
  while (const char* line = readLine(reader)) {
    if (isFootprintStart(line)) {
      pushBackLine(reader);
      return true;
    }
  }
  return false;
}

std::unique_ptr<Footprint> newFootprint() {
  checkAllocation(1, sizeof(Footprint), FATAL_READ_FOOTPRINT);
  std::unique_ptr<Footprint> footprint;
  try {
    footprint = std::make_unique<Footprint>();
  } catch (const std::bad_alloc&) {
  }
  if (!footprint) fatalError(FATAL_READ_FOOTPRINT);
  return footprint;
}

void appendFootprint(Library& library, std::unique_ptr<Footprint> footprint) {
  bool failed = false;
  try {
    library.footprints.push_back(std::move(footprint));
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  if (failed) fatalError(FATAL_READ_FOOTPRINT);
}

void error(LoadState& load, const Footprint& footprint, const std::string& text) {
  loadError(load, &footprint, text);
}

void warning(LoadState& load, const Footprint& footprint, const std::string& text) {
  loadWarning(load, footprint, text);
}

bool isFar(double x, double y) {
  return std::fabs(x) > FAR_FROM_ORIGIN || std::fabs(y) > FAR_FROM_ORIGIN;
}

// `trimmed` is the line after its leading blanks and tabs.
bool readName(LoadState& load, Footprint& footprint, const char* line, const char* trimmed) {
  std::string quoted;
  readQuoted(quoted, line, MAX_NAME_LENGTH + 1);
  size_t first = quoted.find_first_not_of(' ');
  setLimited(footprint.name, first == std::string::npos ? std::string() : quoted.substr(first),
             MAX_NAME_LENGTH);
  addLibInfo(load, footprint, load.currentIndex);
  if (footprint.name.empty()) {
    loadError(load, nullptr, formatText("bad name record: [%s]", trimmed));
    return false;
  }
  return true;
}

// author, source, description: a line without a quote leaves the field as it
// was.
void readQuotedField(std::string& field, const char* line) {
  std::string quoted;
  if (!strchr(line, '"')) return;
  readQuoted(quoted, line, MAX_TEXT_LENGTH + 1);
  setLimited(field, quoted, MAX_TEXT_LENGTH);
}

bool readUnits(LoadState& load, Footprint& footprint, const char* line, const char* trimmed) {
  load.unitsRead = true;
  if (strstr(line, "MIL")) {
    footprint.units = UNITS_MIL;
    load.unitFactor = MIL_TO_INCH;
    return true;
  }
  if (strstr(line, "NM")) {
    footprint.units = UNITS_NM;
    load.unitFactor = NM_TO_INCH;
    return true;
  }
  error(load, footprint,
        formatText("unknown units: [%s] in footprint \"%s\"", trimmed, footprint.name.c_str()));
  footprint.units = UNITS_NM;
  load.unitFactor = NM_TO_INCH;
  return false;
}

bool readSelRect(LoadState& load, Footprint& footprint, const char* values) {
  double* rect = footprint.selRect;
  unsigned read = valuesRead(scanValues(values, &rect[0], &rect[1], &rect[2], &rect[3]));
  if (read < 4) {
    error(load, footprint, missingParameters("sel_rect record", 4, read));
    for (int i = 0; i < 4; ++i) rect[i] = 0;
    return false;
  }
  if (rect[0] > rect[2] || rect[1] > rect[3]) {
    error(load, footprint, "invalid sel_rect values: min > max");
    return false;
  }
  for (int i = 0; i < 4; ++i) rect[i] *= load.unitFactor;
  if (rect[2] - rect[0] > FAR_FROM_ORIGIN || rect[3] - rect[1] > FAR_FROM_ORIGIN) {
    warning(load, footprint,
            formatText("Warning: %s select rectangle very large (over 30 in)",
                       footprint.name.c_str()));
  }
  return true;
}

// ref_text and value_text share one layout and one set of checks; only the
// fields and the words of the messages differ.
bool readTextPlacement(LoadState& load, Footprint& footprint, const char* values, bool isValue) {
  double& height = isValue ? footprint.valueHeight : footprint.refHeight;
  double& x = isValue ? footprint.valueX : footprint.refX;
  double& y = isValue ? footprint.valueY : footprint.refY;
  uint32_t& angle = isValue ? footprint.valueAngle : footprint.refAngle;
  double& width = isValue ? footprint.valueWidth : footprint.refWidth;
  unsigned read = valuesRead(scanValues(values, &height, &x, &y, &angle, &width));
  if (read < 5) {
    error(load, footprint,
          missingParameters(isValue ? "value_text record" : "ref_text record", 5, read));
    height = x = y = width = 0;
    angle = 0;
    return false;
  }
  height *= load.unitFactor;
  x *= load.unitFactor;
  y *= load.unitFactor;
  width *= load.unitFactor;
  angle = flipAngle(angle);
  if (height > LARGEST_TEXT_HEIGHT) {
    warning(load, footprint,
            isValue ? "Warning: Value text size is over 10 in." : "Warning: Ref text size is over 10 in.");
  }
  if (isFar(x, y)) {
    warning(load, footprint,
            isValue ? "Warning: Value text is over 30 in. from footprint origin"
                    : "Warning: Ref text is over 30 in. from footprint origin");
  }
  if (height > STROKE_CHECKED_ABOVE_REF_HEIGHT && height / 2 < width) {
    warning(load, footprint,
            isValue ? "Warning: Value text stroke is over half the height"
                    : "Warning: Ref text stroke is over half the height");
  }
  if (isValue) footprint.flags |= FP_VALUE_TEXT;
  return true;
}

bool readCentroid(LoadState& load, Footprint& footprint, const char* values) {
  unsigned read = valuesRead(scanValues(values, &footprint.centroidType,
                                    &footprint.centroidX, &footprint.centroidY,
                                    &footprint.centroidAngle));
  if (read < 3) {
    error(load, footprint, missingParameters("centroid record", 3, read));
    footprint.centroidType = 0;
    footprint.centroidX = footprint.centroidY = 0;
    footprint.centroidAngle = 0;
    return false;
  }
  if (read == 4) footprint.flags |= FP_CENTROID_ANGLE;
  footprint.centroidX *= load.unitFactor;
  footprint.centroidY *= load.unitFactor;
  double x = footprint.centroidX, y = footprint.centroidY;
  const double* rect = footprint.selRect;
  if (x > rect[2] || x < rect[0] || y > rect[3] || y < rect[1]) {
    warning(load, footprint, "Warning: Centroid is outside of select rectangle");
  }
  if (isFar(x, y)) warning(load, footprint, "Warning: Centroid is over 30 in. from footprint origin");
  footprint.flags |= FP_CENTROID;
  return true;
}

bool readAdhesive(LoadState& load, Footprint& footprint, const char* values) {
  GlueSpot& spot =
      appendEntry(footprint.glueSpots, FATAL_READ_ADHESIVE);
  unsigned read =
      valuesRead(scanValues(values, &spot.tag, &spot.diameter, &spot.x, &spot.y));
  if (read < 4) {
    error(load, footprint, missingParameters("adhesive record", 4, read));
    footprint.glueSpots.pop_back();
    return false;
  }
  spot.diameter *= load.unitFactor;
  spot.x *= load.unitFactor;
  spot.y *= load.unitFactor;
  if (spot.diameter > 1.0) warning(load, footprint, "Warning: Adhesive size over 1.0 in");
  if (isFar(spot.x, spot.y)) {
    warning(load, footprint, "Warning: Adhesive spot is over 30 in. from footprint origin");
  }
  footprint.flags |= FP_GLUE;
  return true;
}

bool readText(LoadState& load, Footprint& footprint, const char* line) {
  FootprintText& text = appendEntry(footprint.texts, FATAL_READ_TEXT);
  if (!strchr(line, '"')) {
    error(load, footprint, "bad footprint text record: no quoted text");
    footprint.texts.pop_back();
    return false;
  }
  std::string quoted;
  readQuoted(quoted, line, MAX_TEXT_LENGTH + 1);
  setLimited(text.text, quoted, MAX_TEXT_LENGTH);
  const char* values = strrchr(line, '"') + 1;
  unsigned read = valuesRead(scanValues(values, &text.height, &text.x,
                                    &text.y, &text.angle, &text.strokeWidth, &text.mirror,
                                    &text.tag));
  if (read < 7) {
    error(load, footprint, missingParameters("text record", 7, read));
    footprint.texts.pop_back();
    return false;
  }
  text.height *= load.unitFactor;
  text.x *= load.unitFactor;
  text.y *= load.unitFactor;
  text.strokeWidth *= load.unitFactor;
  text.angle = flipAngle(text.angle);
  if (text.height > LARGEST_TEXT_HEIGHT) {
    warning(load, footprint, "Warning: text size is over 10 in.");
  }
  if (isFar(text.x, text.y)) {
    warning(load, footprint, "Warning: text is over 30 in. from footprint origin");
  }
  if (text.height > STROKE_CHECKED_ABOVE_TEXT_HEIGHT &&
      text.height / 2 < text.strokeWidth) {
    warning(load, footprint, "Warning: text stroke is over half the height");
  }
  return true;
}

// A polyline is read twice: once to count its corner lines, so the corner
// array is made once at its final size, and once to read them. Both passes
// start from the line after the header, with the line number as it was there.
bool readPolyline(LoadState& load, Footprint& footprint, const char* line) {
  LineReader& reader = load.reader;
  Polyline& polyline = appendEntry(footprint.polylines, FATAL_READ_POLYLINE);
  const char* values = strchr(line, ':') + 1;  // the keyword carries a colon
  unsigned read =
      valuesRead(scanValues(values, &polyline.width, &polyline.x, &polyline.y));
  if (read < 3) {
    error(load, footprint, missingParameters("polyline header", 3, read));
    footprint.polylines.pop_back();
    return false;
  }
  polyline.width *= load.unitFactor;
  polyline.x *= load.unitFactor;
  polyline.y *= load.unitFactor;

  const LineMark mark = markLines(reader);
  size_t counted = 0;
  for (;;) {
    const char* cornerLine = readLine(reader);
    if (!cornerLine) {
      error(load, footprint, "premature EOF in footprint poly");
      returnToMark(reader, mark);
      footprint.polylines.pop_back();
      return false;
    }
    std::string buffer;
    const char* head = keywordPart(cornerLine, buffer);
    bool closes = strstr(head, "close_polyline") != nullptr;
    if (!closes && !strstr(head, "next_corner")) break;
    if (closes) polyline.closed = 1;
    ++counted;
  }
  if (counted == 0) {
    // The polyline stays, without corners.
    error(load, footprint, "degenerate Polyline record");
    returnToMark(reader, mark);
    return false;
  }
  // Room for every counted line, the close_polyline line included.
  allocateEntries(polyline.corners, counted, FATAL_READ_CORNERS);
  returnToMark(reader, mark);

  for (size_t i = 0; i < counted; ++i) {
    const char* cornerLine = readLine(reader);
    if (!cornerLine) {
      error(load, footprint, "premature EOF reading footprint poly");
      footprint.polylines.pop_back();
      return false;
    }
    const KeywordLine keys(cornerLine);
    if (const char* cornerValues = keys.after("next_corner:")) {
      Corner& corner = polyline.corners[i];
      unsigned got =
          valuesRead(scanValues(cornerValues, &corner.x, &corner.y, &corner.sideStyle));
      if (got < 3) {
        error(load, footprint, missingParameters("next_corner record", 3, got));
        footprint.polylines.pop_back();
        return false;
      }
      corner.x *= load.unitFactor;
      corner.y *= load.unitFactor;
      continue;
    }
    const char* closeValues = keys.after("close_polyline:");
    if (closeValues && i + 1 == counted) {
      if (valuesRead(scanValues(closeValues, &polyline.closeStyle)) < 1) {
        error(load, footprint, missingParameters("close_polyline record", 1, 0));
        footprint.polylines.pop_back();
        return false;
      }
      break;
    }
    error(load, footprint, "footprint poly scan error");
    footprint.polylines.pop_back();
    return false;
  }
  // The close_polyline line is not a corner.
  polyline.corners.resize(counted - (polyline.closed ? 1 : 0));
  return true;
}

// One header line; false when the footprint ends with it. The order of the
// tests decides which record a line is: "name:" anywhere before the first
// quote wins over all.
bool readHeaderRecord(LoadState& load, Footprint& footprint, const char* line,
                      const char* trimmed) {
  const KeywordLine keys(line);
  const char* values;
  if (keys.after("name:")) return readName(load, footprint, line, trimmed);
  if (keys.after("author:")) {
    readQuotedField(footprint.author, line);
    return true;
  }
  if (keys.after("source:")) {
    readQuotedField(footprint.source, line);
    return true;
  }
  if (keys.after("description:")) {
    readQuotedField(footprint.description, line);
    return true;
  }
  if (keys.after("units:")) return readUnits(load, footprint, line, trimmed);
  if (!load.unitsRead) load.readBeforeUnits = true;
  if ((values = keys.after("sel_rect:"))) return readSelRect(load, footprint, values);
  if ((values = keys.after("ref_text:"))) {
    return readTextPlacement(load, footprint, values, false);
  }
  if (startsWith(trimmed, "value_text:")) {
    return readTextPlacement(load, footprint, trimmed + strlen("value_text:"), true);
  }
  if (startsWith(trimmed, "centroid:")) {
    return readCentroid(load, footprint, trimmed + strlen("centroid:"));
  }
  if (startsWith(trimmed, "adhesive:")) {
    return readAdhesive(load, footprint, trimmed + strlen("adhesive:"));
  }
  if (startsWith(trimmed, "text:")) return readText(load, footprint, line);
  if (keys.after("outline_polyline:")) return readPolyline(load, footprint, line);
  if ((values = keys.after("n_pins:"))) {
    readPins(load, footprint, values);
    return false;  // the pins are the footprint's last section
  }
  return true;  // any other line is ignored
}

// Header records in any order, up to a blank line, the end of the file, the
// pins or the first error.
void readFootprint(LoadState& load, Footprint& footprint) {
  for (;;) {
    const char* line = readLine(load.reader);
    if (!line) return;
    const char* trimmed = skipBlanksAndTabs(line);
    if (*trimmed == '\0') {
      // The line end left over from a line of exactly the limit is not a
      // blank line: ending the footprint there would drop the rest of it.
      if (isBareLineEnd(load.reader)) continue;
      return;
    }
    if (!readHeaderRecord(load, footprint, line, trimmed)) return;
  }
}

}  // namespace

uint64_t readFootprints(LoadState& load, Library& library, uint64_t stopAt,
                        std::vector<FootprintStart>* starts) {
  for (;;) {
    if (!scanForFootprint(load.reader)) return NO_FOOTPRINT;
    const uint64_t at = lineOffset(load.reader);
    if (at >= stopAt || library.count() >= MAX_FOOTPRINTS) return at;
    if (starts) starts->push_back(FootprintStart{at, load.reader.lineNumber});
    std::unique_ptr<Footprint> footprint = newFootprint();
    load.currentIndex = library.footprints.size();
    readFootprint(load, *footprint);
    appendFootprint(library, std::move(footprint));
    if (load.stopCode != FATAL_NONE) return NO_FOOTPRINT;
  }
}

void startReading(LoadState& load, Library& library) {
  library.footprints.clear();
  library.loadedInPart = false;
  load.libInfoTable.clear();
  load.loadErrorCount = 0;
  load.loadWarningCount = 0;
  load.duplicateTotal = 0;
  load.caseMatchTotal = 0;
  load.currentIndex = 0;
  // A footprint before the first units record reads as NM, as the writer
  // writes a footprint without units.
  load.unitFactor = NM_TO_INCH;
}

uint32_t finishReading(LoadState& load, Library& library, uint64_t next) {
  if (load.stopCode != FATAL_NONE || library.count() < MAX_FOOTPRINTS) return library.count();
  // Said at the limit even when no footprint follows; only one that does
  // makes the library a part of its file.
  library.loadedInPart = next != NO_FOOTPRINT;
  // A listener hears of the limit only when footprints were left unread.
  if (load.listener && !library.loadedInPart) return library.count();
  std::string limit =
      formatText("Warning: Footprint limit reached! Only the first %u loaded.", MAX_FOOTPRINTS);
  if (!reportToListener(load, Severity::Warning, nullptr, limit, false)) {
    out("\n%s", limit.c_str());
  }
  return library.count();
}

uint32_t readLibrary(LoadState& load, Library& library) {
  startReading(load, library);
  return finishReading(load, library, readFootprints(load, library, NO_FOOTPRINT));
}
