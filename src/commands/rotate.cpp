#include "commands/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "library/console.h"
#include "library/diagnostics.h"
#include "library/library_ops.h"
#include "library/name_index.h"
#include "library/writer.h"

void rotatePoint(double& x, double& y, double radians) {
  double r = sqrt(x * x + y * y);
  double angle;
  if (x == 0) {
    angle = (y >= 0 ? 90.0 : -90.0) * DEG_TO_RAD;
  } else {
    angle = atan2(y, x);
  }
  angle += radians;
  x = r * cos(angle);
  y = r * sin(angle);
}

namespace {

// The whole-degree angle fields turn by the rotation rounded to a quarter turn.
uint32_t quarterTurn(double angle) {
  if (angle >= 45 && angle < 135) return 90;
  if (angle >= 135 && angle < 225) return 180;
  if (angle >= 225 && angle < 315) return 270;
  return 0;
}

uint32_t turnAngle(uint32_t stored, uint32_t q) { return (reduceAngle(stored) + q) % 360u; }

struct Rotation {
  double radians;
  uint32_t q;
  std::string angleText;  // formatNumber of the angle in degrees
};

std::string rotatedName(const Footprint& footprint, const Rotation& rotation) {
  return footprint.name + "_ROT_" + rotation.angleText;
}

void rotateFootprint(Footprint& fp, const std::string& newName, const Rotation& rotation) {
  const double radians = rotation.radians;
  const uint32_t q = rotation.q;
  setLimited(fp.name, newName, MAX_NAME_LENGTH);
  // A description longer than a saved description line holds loses its end.
  setLimited(fp.description, "{Rotated " + rotation.angleText + "} " + fp.description,
             MAX_SAVED_DESCRIPTION_LENGTH);

  // The turned rectangle's bounding box.
  double cornersX[4] = {fp.selRect[0], fp.selRect[2], fp.selRect[2], fp.selRect[0]};
  double cornersY[4] = {fp.selRect[1], fp.selRect[1], fp.selRect[3], fp.selRect[3]};
  for (int i = 0; i < 4; ++i) rotatePoint(cornersX[i], cornersY[i], radians);
  fp.selRect[0] = fp.selRect[2] = cornersX[0];
  fp.selRect[1] = fp.selRect[3] = cornersY[0];
  for (int i = 1; i < 4; ++i) {
    fp.selRect[0] = std::min(fp.selRect[0], cornersX[i]);
    fp.selRect[1] = std::min(fp.selRect[1], cornersY[i]);
    fp.selRect[2] = std::max(fp.selRect[2], cornersX[i]);
    fp.selRect[3] = std::max(fp.selRect[3], cornersY[i]);
  }

  rotatePoint(fp.refX, fp.refY, radians);
  fp.refAngle = turnAngle(fp.refAngle, q);
  if (fp.flags & FP_CENTROID) {
    rotatePoint(fp.centroidX, fp.centroidY, radians);
    if (fp.flags & FP_CENTROID_ANGLE) fp.centroidAngle = turnAngle(fp.centroidAngle, q);
  }
  if (fp.flags & FP_VALUE_TEXT) {
    rotatePoint(fp.valueX, fp.valueY, radians);
    fp.valueAngle = turnAngle(fp.valueAngle, q);
  }
  for (FootprintText& text : fp.texts) {
    rotatePoint(text.x, text.y, radians);
    text.angle = turnAngle(text.angle, q);
  }
  for (GlueSpot& spot : fp.glueSpots) rotatePoint(spot.x, spot.y, radians);
  // Arc sides are not turned as arcs: every side of the copy is straight.
  for (Polyline& polyline : fp.polylines) {
    polyline.closeStyle = 0;
    rotatePoint(polyline.x, polyline.y, radians);
    for (Corner& corner : polyline.corners) {
      rotatePoint(corner.x, corner.y, radians);
      corner.sideStyle = 0;
    }
  }
  // Pads are drawn along the pin angle, so the pin angle turns with the
  // position, as the text angles do; otherwise every non-square pad of the
  // copy would face the wrong way.
  for (Pin& pin : fp.pins) {
    rotatePoint(pin.x, pin.y, radians);
    pin.angle = turnAngle(pin.angle, q);
  }
}

// Reads the angle word as the C library reads "%lf" (leading number text is
// enough). Infinity and NaN are refused: they would turn every coordinate of
// the copy into NaN.
bool readAngle(const std::string& word, double& angle) {
  const char* start = word.c_str();
  char* end = nullptr;
  angle = strtod(start, &end);
  return end != start && std::isfinite(angle);
}

}  // namespace

void rotCommand(Session& session, Words& words) {
  if (words.size() < 3) {
    out("\n  missing parameter(s)");
    return;
  }
  const std::string& pattern = words[1];
  double angle = 0;
  if (!readAngle(words[2], angle)) {
    out("\n  bad angle value: \"%s\"", words[2].c_str());
    return;
  }
  angle = fmod(angle, 360.0);
  while (angle < 0) angle += 360.0;
  if (angle == 0) {
    out("\nRotation angle = 0.00, nothing done");
    return;
  }
  Rotation rotation{angle * DEG_TO_RAD, quarterTurn(angle), formatNumber(angle)};

  Library& open = session.openLibrary;
  Library& scratch = session.scratchLibrary;

  // The entries of each exact name, ascending. The existing copy is looked up
  // by its exact name: taken as a pattern, a source name holding "*" or "?"
  // would find, and replace, footprints of other names.
  NameIndex entries(open);

  // Copies appended by this command lie behind the starting count and are not
  // turned again.
  const size_t startingCount = open.footprints.size();
  int matches = 0;
  int made = 0;
  size_t position = 0;
  for (;;) {
    std::optional<size_t> match = findFootprint(pattern, position, open);
    if (!match) {
      if (matches == 0) out("\n  can't find \"%s\"", pattern.c_str());
      break;
    }
    position = *match + 1;
    matches++;
    if (position > startingCount) break;

    const Footprint& source = *open.footprints[*match];
    std::string newName = rotatedName(source, rotation);
    if (newName.size() > MAX_SAVED_NAME_LENGTH) {
      out("\n  Name too long: \"%s\"", newName.c_str());
      continue;
    }
    if (!copyFootprint(scratch, APPEND, open, *match)) {
      out("\n  can't copy \"%s\"", source.name.c_str());
      break;
    }
    rotateFootprint(*scratch.footprints[0], newName, rotation);

    std::optional<size_t> existing = entries.find(newName, position);
    if (!existing) {
      if (open.count() >= MAX_FOOTPRINTS) {
        out("\n  Library full, %s not created", newName.c_str());
      } else {
        out("\n  %s created", newName.c_str());
        entries.add(newName, open.footprints.size());
        moveFootprint(open, APPEND, scratch, 0);
        made++;
        open.changed = 1;
      }
    } else if (session.confirm(formatText("\"%s\" exists, replace?", newName.c_str()))) {
      // The replaced footprint's data error, if it had one, leaves with it.
      if (open.footprints[*existing]->hasDataErrors() && open.errorCount > 0) {
        open.errorCount--;
      }
      moveFootprint(open, existing, scratch, 0);
      out("\n  %s replaced", open.footprints[*existing]->name.c_str());
      made++;
      open.changed = 1;
    } else {
      out("  %s not updated\n", newName.c_str());
    }
    clearLibrary(scratch);
  }
  if (made > 0) {
    out("\n\n  %d footprint%s created or updated\n", made, made > 1 ? "s" : "");
  } else {
    out("\n\n nothing done\n");
  }
}
