// The pin section of a footprint: the n_pins record, then each pin record
// followed by the pad records of that pin.
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "library/pad_records.h"
#include "library/reader.h"
#include "library/reader_support.h"

using namespace reading;

namespace {

constexpr uint32_t PIN_WARNING_COUNT = 2500;
constexpr size_t PIN_NAME_WARNING_LENGTH = 32;

void error(LoadState& load, const Footprint& footprint, const std::string& text) {
  loadError(load, &footprint, text);
}

void warning(LoadState& load, const Footprint& footprint, const std::string& text) {
  loadWarning(load, footprint, text);
}

bool isRoundLike(uint32_t shape) {
  return shape == SHAPE_ROUND || shape == SHAPE_SQUARE || shape == SHAPE_OCTAGON;
}

bool isOblong(uint32_t shape) {
  return shape == SHAPE_RECT || shape == SHAPE_ROUNDED_RECT || shape == SHAPE_OVAL;
}

bool radiusTooLarge(const Pad& pad) {
  return pad.shape == SHAPE_ROUNDED_RECT &&
         (pad.width < 2 * pad.radius || pad.len1 + pad.len2 < 2 * pad.radius);
}

bool isOverSixInches(const Pad& pad) {
  if (isRoundLike(pad.shape)) return pad.width > 6.0;
  if (isOblong(pad.shape)) return pad.width > 6.0 || pad.len1 + pad.len2 > 6.0;
  return false;
}

// A surface-mount pin has nothing but its pad, so the pad must have a size.
bool isEmptySmtPad(const Pin& pin, const Pad& pad) {
  if (pin.holeDiameter != 0) return false;
  if (isRoundLike(pad.shape)) return pad.width == 0;
  if (isOblong(pad.shape)) return pad.width == 0 || pad.len1 + pad.len2 == 0;
  return false;
}

enum class Copper { Top, Inner, Bottom };

// A pin's pads while its section is read, every slot at hand; the pin keeps
// the slots its records filled once the section ends.
struct PadsRead {
  Pad pads[PAD_SLOT_COUNT];
  unsigned held = 0;

  Pad& slot(int index) {
    held |= 1u << index;
    return pads[index];
  }
};

// top_pad, inner_pad and bottom_pad read alike but differ in what a short
// record does to the slot, which checks they make and in which order.
bool readCopperPad(LoadState& load, const Footprint& footprint, Pin& pin, PadsRead& pads,
                   Copper side, const char* values) {
  const double factor = load.unitFactor;
  PadSlot slot = side == Copper::Top     ? SLOT_TOP_PAD
                 : side == Copper::Inner ? SLOT_INNER_PAD
                                         : SLOT_BOTTOM_PAD;
  Pad& pad = pads.slot(slot);
  if (side == Copper::Inner) pad.connect = 0;
  unsigned read = valuesRead(scanValues(values, &pad.shape, &pad.width,
                                    &pad.len1, &pad.len2, &pad.radius, &pad.connect));
  if (read < 4) {
    if (side == Copper::Bottom) {
      load.stopCode = FATAL_BOTTOM_PAD_RECORD;
      return false;
    }
    if (side == Copper::Top) {
      error(load, footprint, missingParameters("top_pad record", 4, read));
      pad = Pad{};
    } else {
      error(load, footprint, missingParameters("inner_pad record", 4, read));
    }
    return false;
  }
  pad.width *= factor;
  pad.len1 *= factor;
  pad.len2 *= factor;
  pad.radius = read >= 5 ? pad.radius * factor : 0;
  if (read == 6) {
    pad.connect &= 0x3;
    pin.flags |= PIN_CONNECT;
    if (side == Copper::Inner) pin.flags |= PIN_INNER_CONNECT;
  }

  switch (side) {
    case Copper::Top:
      if (pad.shape > SHAPE_OCTAGON) {
        error(load, footprint, "invalid top pad shape: > 6");
        return false;
      }
      if (radiusTooLarge(pad)) {
        error(load, footprint, "invalid top pad size: radius too large");
        return false;
      }
      if (isOverSixInches(pad)) warning(load, footprint, "Warning: pad dimension over 6.0 in.");
      if (isEmptySmtPad(pin, pad)) {
        error(load, footprint, "invalid top SMT pad size: 0.0");
        return false;
      }
      pin.hasTopPad = 1;
      return true;
    case Copper::Inner:
      if (pad.shape > SHAPE_OCTAGON) {
        error(load, footprint, "invalid inner pad shape: > 6");
        return false;
      }
      if (radiusTooLarge(pad)) {
        error(load, footprint, "invalid inner pad size: radius too large");
        return false;
      }
      if (isOverSixInches(pad)) warning(load, footprint, "Warning: pad dimension over 6.0 in.");
      pin.hasInnerPad = 1;
      return true;
    case Copper::Bottom:
      // No shape check: libraries with such bottom pads have always loaded.
      if (isOverSixInches(pad)) warning(load, footprint, "Warning: pad dimension over 6.0 in.");
      if (radiusTooLarge(pad)) {
        error(load, footprint, "invalid bottom SMT pad size: radius too large");
        return false;
      }
      if (isEmptySmtPad(pin, pad)) {
        error(load, footprint, "invalid bottom SMT pad size: 0.0");
        return false;
      }
      pin.hasBottomPad = 1;
      return true;
  }
  return false;
}

bool readMaskPad(LoadState& load, const Footprint& footprint, Pin& pin, PadsRead& pads,
                 const MaskRecord& record, const char* values) {
  Pad& pad = pads.slot(record.slot);
  unsigned read = valuesRead(
      scanValues(values, &pad.shape, &pad.width, &pad.len1, &pad.len2, &pad.radius));
  if (read < 5) {
    error(load, footprint,
          missingParameters(formatText("%s record", record.name).c_str(), 5, read));
    pad.shape = 0;
    pad.width = pad.len1 = pad.len2 = pad.radius = 0;
    return false;
  }
  pad.width *= load.unitFactor;
  pad.len1 *= load.unitFactor;
  pad.len2 *= load.unitFactor;
  pad.radius *= load.unitFactor;
  pin.flags |= record.flag;
  return true;
}

// One line of a pin's pad section that is neither a pin line nor blank.
bool readPadRecord(LoadState& load, const Footprint& footprint, Pin& pin, PadsRead& pads,
                   const char* line, const KeywordLine& keys) {
  const char* values;
  if ((values = keys.after("top_pad:"))) {
    return readCopperPad(load, footprint, pin, pads, Copper::Top, values);
  }
  if ((values = keys.after("inner_pad:"))) {
    return readCopperPad(load, footprint, pin, pads, Copper::Inner, values);
  }
  if ((values = keys.after("bottom_pad:"))) {
    return readCopperPad(load, footprint, pin, pads, Copper::Bottom, values);
  }
  for (const MaskRecord& record : MASK_RECORDS) {
    if ((values = keys.after(record.keyword, strlen(record.keyword)))) {
      return readMaskPad(load, footprint, pin, pads, record, values);
    }
  }
  error(load, footprint,
        formatText("unknown record type in pin: \"%s\"", skipBlanksAndTabs(line)));
  pads.slot(SLOT_TOP_PAD) = Pad{};
  return false;
}

// The next line, passing over the bare line end that follows a line of
// exactly the limit (it is no line of the file).
const char* readPinSectionLine(LineReader& reader) {
  const char* line;
  do {
    line = readLine(reader);
  } while (line && isBareLineEnd(reader));
  return line;
}

// One pin record and its pad section; false when the footprint ends at an
// error.
bool readPinSection(LoadState& load, const Footprint& footprint, Pin& pin, PadsRead& pads) {
  LineReader& reader = load.reader;
  const char* line = readPinSectionLine(reader);
  if (!line) {
    error(load, footprint, "premature EOF reading fp pins");
    return false;
  }
  if (*line == '\0') {
    error(load, footprint, "blank line while reading pins");
    return false;
  }
  const char* cursor = KeywordLine(line).after("pin:");
  if (!cursor) {
    error(load, footprint, "bad pin record");
    return false;
  }
  if (readPinName(pin.name, cursor, MAX_NAME_LENGTH + 1) < 1) {
    error(load, footprint, "bad pin name");
    return false;
  }
  if (pin.name.size() > PIN_NAME_WARNING_LENGTH) {
    warning(load, footprint,
            formatText("Warning: pin name > 32 characters (%u)", static_cast<unsigned>(pin.name.size())));
  }
  if (*cursor != '\0') ++cursor;  // the blank after the name
  unsigned read =
      valuesRead(scanValues(cursor, &pin.holeDiameter, &pin.x, &pin.y, &pin.angle));
  if (read < 4) {
    error(load, footprint, missingParameters("pin record", 4, read));
    return false;
  }
  pin.holeDiameter *= load.unitFactor;
  pin.x *= load.unitFactor;
  pin.y *= load.unitFactor;
  pin.angle = flipAngle(pin.angle);
  if (pin.holeDiameter > 1.0) {
    warning(load, footprint,
            formatText("Warning: pin hole diameter > 1.0 in. (%1.3lf)", pin.holeDiameter));
  }
  if (pin.x * pin.x + pin.y * pin.y > FAR_FROM_ORIGIN_SQUARED) {
    warning(load, footprint, "Warning: pin located over 30 in. from origin");
  }

  for (;;) {
    const char* padLine = readPinSectionLine(reader);
    if (!padLine) return true;
    const KeywordLine keys(padLine);
    if (keys.after("pin:") || isBlank(padLine)) {
      pushBackLine(reader);
      return true;
    }
    if (!readPadRecord(load, footprint, pin, pads, padLine, keys)) return false;
  }
}

// A pin keeps the pads read even when its section ends at an error.
bool readPin(LoadState& load, const Footprint& footprint, Pin& pin) {
  PadsRead pads;
  const bool read = readPinSection(load, footprint, pin, pads);
  bool failed = false;
  try {
    pin.pads.assign(pads.pads, pads.held);
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  if (failed) fatalError(FATAL_READ_PIN);
  return read;
}

}  // namespace

int readPinName(std::string& destination, const char*& cursor, size_t size) {
  if (strchr(cursor, '"')) {
    int result = readQuoted(destination, cursor, size);
    cursor = strrchr(cursor, '"') + 1;
    return result;
  }
  while (*cursor == ' ') ++cursor;
  const char* end = strchr(cursor, ' ');
  if (!end) end = cursor + strlen(cursor);
  size_t length = static_cast<size_t>(end - cursor);
  size_t room = size > 0 ? size - 1 : 0;
  destination.assign(cursor, length < room ? length : room);
  cursor = end;
  return static_cast<int>(destination.size());
}

void readPins(LoadState& load, Footprint& footprint, const char* afterKeyword) {
  uint32_t count = 0;
  if (valuesRead(scanValues(afterKeyword, &count)) < 1) {
    error(load, footprint, missingParameters("n_pins record", 1, 0));
    return;
  }
  if (count > PIN_WARNING_COUNT) {
    warning(load, footprint, formatText("Warning: pin count over 2500 (%u)", count));
  }
  footprint.declaredPinCount = count;
  // Read into a vector that keeps its room from one footprint to the next,
  // then moved over at their exact number: no regrowth for each footprint
  // and no room left unused.
  std::vector<Pin>& read = load.pinsRead;
  read.clear();
  for (uint32_t i = 0; i < count; ++i) {
    Pin& pin = appendEntry(read, FATAL_READ_PIN);
    if (!readPin(load, footprint, pin)) break;
  }
  bool failed = false;
  try {
    footprint.pins.reserve(footprint.pins.size() + read.size());
    for (Pin& pin : read) footprint.pins.push_back(std::move(pin));
  } catch (const std::bad_alloc&) {
    failed = true;
  } catch (const std::length_error&) {
    failed = true;
  }
  if (failed) fatalError(FATAL_READ_PIN);
  read.clear();
}
