#include "library/library_ops.h"

#include <new>

#include "library/fatal.h"
#include "library/name_match.h"

void freeFootprintContents(Footprint* footprint) {
  if (!footprint) return;
  std::vector<FootprintText>().swap(footprint->texts);
  std::vector<GlueSpot>().swap(footprint->glueSpots);
  std::vector<Polyline>().swap(footprint->polylines);
  std::vector<Pin>().swap(footprint->pins);
  footprint->declaredPinCount = 0;
}

void removeFootprint(Library& library, uint32_t index) {
  if (index >= library.count()) return;
  library.footprints.erase(library.footprints.begin() + index);
  library.changed = 1;
}

void clearLibrary(Library& library) {
  library.footprints.clear();
  library.attributes = 0;
  library.changed = 0;
  library.loadedInPart = false;
  library.errorList.clear();
  library.errorListMade = false;
  library.duplicateCount = 0;
  library.path.clear();
}

namespace {

// Finds the entry a move or copy writes to: an append slot or the entry to
// replace. False when the move or copy must fail.
bool targetAllowed(const Library& destination, int destinationIndex) {
  if (destinationIndex < 0) return destination.count() < MAX_FOOTPRINTS;
  return static_cast<uint32_t>(destinationIndex) < destination.count();
}

void place(Library& destination, int destinationIndex, std::unique_ptr<Footprint> footprint) {
  if (footprint->hasDataErrors()) destination.errorCount++;
  if (destinationIndex < 0) {
    destination.footprints.push_back(std::move(footprint));
  } else {
    destination.footprints[static_cast<size_t>(destinationIndex)] = std::move(footprint);
  }
}

template <typename T>
void copyArray(std::vector<T>& to, const std::vector<T>& from, int code, const char* what) {
  try {
    to = from;
  } catch (const std::bad_alloc&) {
    fatalError(code, what);
  }
}

}  // namespace

int moveFootprint(Library& destination, int destinationIndex, Library& source,
                  uint32_t sourceIndex) {
  if (sourceIndex >= source.count()) return -1;
  if (!targetAllowed(destination, destinationIndex)) return -1;
  std::unique_ptr<Footprint> footprint = std::move(source.footprints[sourceIndex]);
  source.footprints.erase(source.footprints.begin() + sourceIndex);
  place(destination, destinationIndex, std::move(footprint));
  return 0;
}

int copyFootprint(Library& destination, int destinationIndex, const Library& source,
                  uint32_t sourceIndex) {
  if (sourceIndex >= source.count()) return -1;
  if (!targetAllowed(destination, destinationIndex)) return -1;
  const Footprint& from = *source.footprints[sourceIndex];
  std::unique_ptr<Footprint> copy;
  try {
    copy.reset(new Footprint);
    // Every scalar and text field; the arrays follow one by one so that each
    // can name its own failure.
    copy->name = from.name;
    copy->author = from.author;
    copy->source = from.source;
    copy->description = from.description;
  } catch (const std::bad_alloc&) {
    fatalError(3575, "allocating footprint storage");
  }
  {
    Footprint& to = *copy;
    to.flags = from.flags;
    to.units = from.units;
    to.centroidType = from.centroidType;
    to.centroidAngle = from.centroidAngle;
    to.refAngle = from.refAngle;
    to.valueAngle = from.valueAngle;
    to.refTextDcode = from.refTextDcode;
    to.valueTextDcode = from.valueTextDcode;
    to.centroidDcode = from.centroidDcode;
    to.angleDcode = from.angleDcode;
    to.labelDcode = from.labelDcode;
    to.pinNameDcode = from.pinNameDcode;
    to.bottomPinNameDcode = from.bottomPinNameDcode;
    to.plotCount = from.plotCount;
    to.nameFlags = from.nameFlags;
    to.errorCount = from.errorCount;
    for (int i = 0; i < 4; ++i) to.selRect[i] = from.selRect[i];
    to.centroidX = from.centroidX;
    to.centroidY = from.centroidY;
    to.refHeight = from.refHeight;
    to.refWidth = from.refWidth;
    to.refX = from.refX;
    to.refY = from.refY;
    to.valueHeight = from.valueHeight;
    to.valueWidth = from.valueWidth;
    to.valueX = from.valueX;
    to.valueY = from.valueY;
  }
  copyArray(copy->texts, from.texts, 3589, "allocating footprint text storage");
  copyArray(copy->glueSpots, from.glueSpots, 3598, "allocating footprint glue storage");
  try {
    copy->polylines.resize(from.polylines.size());
  } catch (const std::bad_alloc&) {
    fatalError(3607, "allocating footprint poly storage");
  }
  for (size_t i = 0; i < from.polylines.size(); ++i) {
    const Polyline& p = from.polylines[i];
    Polyline& q = copy->polylines[i];
    q.width = p.width;
    q.x = p.x;
    q.y = p.y;
    q.closed = p.closed;
    q.cornerCount = p.cornerCount;
    q.closeStyle = p.closeStyle;
    q.dcode = p.dcode;
    copyArray(q.corners, p.corners, 3616, "allocating footprint poly segment storage");
  }
  copyArray(copy->pins, from.pins, 3630, "allocating footprint pin storage");
  copy->declaredPinCount = from.declaredPinCount;
  place(destination, destinationIndex, std::move(copy));
  return 0;
}

int findFootprint(const std::string& pattern, int start, const Library& library) {
  if (start < 0) start = 0;
  for (uint32_t i = static_cast<uint32_t>(start); i < library.count(); ++i) {
    if (matchName(library.footprints[i]->name, pattern)) return static_cast<int>(i);
  }
  return -1;
}
