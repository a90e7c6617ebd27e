#include "library/writer.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "library/fatal.h"

std::string formatNumber(double value) {
  // Adding 0.0 turns a negative zero into zero; a value that only rounds to
  // zero keeps its sign ("-0").
  value += 0.0;
  int length = snprintf(nullptr, 0, "%6.6lf", value);
  if (length <= 0) return "0";
  // Sized from the first call, so a value of any magnitude is written whole.
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  snprintf(buffer.data(), buffer.size(), "%6.6lf", value);
  std::string text(buffer.data(), static_cast<size_t>(length));
  if (text.find('.') != std::string::npos) {
    size_t end = text.find_last_not_of('0');
    text.erase(end + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

namespace {

bool smtPinWritable(const Pin& pin) {
  if (pin.holeDiameter != 0) return true;
  if (pin.hasTopPad && pin.pads[SLOT_TOP_PAD].shape != SHAPE_NONE) return true;
  return pin.hasBottomPad && pin.pads[SLOT_BOTTOM_PAD].shape != SHAPE_NONE;
}

// Formatted output into the text of one footprint.
class Output {
 public:
  void put(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    char small[256];
    int length = vsnprintf(small, sizeof small, format, args);
    if (length > 0 && static_cast<size_t>(length) < sizeof small) {
      text_.append(small, static_cast<size_t>(length));
    } else if (length > 0) {
      std::vector<char> large(static_cast<size_t>(length) + 1);
      vsnprintf(large.data(), large.size(), format, again);
      text_.append(large.data(), static_cast<size_t>(length));
    }
    va_end(again);
    va_end(args);
  }

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Writes lengths of one footprint in its own unit.
struct Lengths {
  double factor;
  std::string operator()(double inches) const { return formatNumber(inches * factor); }
};

// The rest of a pad line after its keyword, shape and width.
void finishCopperPad(Output& out, const Pad& pad, bool writeConnect, const Lengths& L) {
  out.put("%s ", L(pad.len1).c_str());
  out.put("%s ", L(pad.len2).c_str());
  out.put("%s", L(pad.radius).c_str());
  if (writeConnect) {
    out.put(" %u\n", pad.connect);
  } else {
    out.put("\n");
  }
}

void finishMaskPad(Output& out, const Pad& pad, const Lengths& L) {
  out.put("%s ", L(pad.len1).c_str());
  out.put("%s ", L(pad.len2).c_str());
  out.put("%s\n", L(pad.radius).c_str());
}

void writeTopSide(Output& out, const Pin& pin, const Lengths& L) {
  const Pad& pad = pin.pads[SLOT_TOP_PAD];
  out.put("      top_pad: %u %s ", pad.shape, L(pad.width).c_str());
  finishCopperPad(out, pad, (pin.flags & PIN_CONNECT) != 0, L);
  if (pin.flags & PIN_TOP_MASK) {
    const Pad& mask = pin.pads[SLOT_TOP_MASK];
    out.put("      top_mask: %u %s ", mask.shape, L(mask.width).c_str());
    finishMaskPad(out, mask, L);
  }
  if (pin.flags & PIN_TOP_PASTE) {
    const Pad& paste = pin.pads[SLOT_TOP_PASTE];
    out.put("      top_paste: %u %s ", paste.shape, L(paste.width).c_str());
    finishMaskPad(out, paste, L);
  }
}

void writeInnerPad(Output& out, const Pin& pin, const Lengths& L) {
  const Pad& pad = pin.pads[SLOT_INNER_PAD];
  out.put("      inner_pad: %u %s ", pad.shape, L(pad.width).c_str());
  finishCopperPad(out, pad, (pin.flags & PIN_CONNECT) && (pin.flags & PIN_INNER_CONNECT), L);
}

void writeBottomSide(Output& out, const Pin& pin, const Lengths& L) {
  const Pad& pad = pin.pads[SLOT_BOTTOM_PAD];
  out.put("      bottom_pad: %u %s ", pad.shape, L(pad.width).c_str());
  finishCopperPad(out, pad, (pin.flags & PIN_CONNECT) != 0, L);
  if (pin.flags & PIN_BOTTOM_MASK) {
    const Pad& mask = pin.pads[SLOT_BOTTOM_MASK];
    out.put("      bottom_mask: %u %s ", mask.shape, L(mask.width).c_str());
    finishMaskPad(out, mask, L);
  }
  if (pin.flags & PIN_BOTTOM_PASTE) {
    const Pad& paste = pin.pads[SLOT_BOTTOM_PASTE];
    out.put("      bottom_paste: %u %s ", paste.shape, L(paste.width).c_str());
    finishMaskPad(out, paste, L);
  }
}

void writePin(Output& out, const Pin& pin, const Lengths& L) {
  out.put("    pin: \"%s\" %s ", pin.name.c_str(), L(pin.holeDiameter).c_str());
  out.put("%s ", L(pin.x).c_str());
  out.put("%s %u\n", L(pin.y).c_str(), flipAngle(pin.angle));

  if (pin.holeDiameter != 0) {
    if (pin.hasTopPad) writeTopSide(out, pin, L);
    if (pin.hasInnerPad) writeInnerPad(out, pin, L);
    if (pin.hasBottomPad) writeBottomSide(out, pin, L);
    return;
  }
  // An SMT pin has pads on one side only: the top when it has a real top pad.
  if (pin.hasTopPad && pin.pads[SLOT_TOP_PAD].shape != SHAPE_NONE) {
    writeTopSide(out, pin, L);
  } else if (pin.hasBottomPad && pin.pads[SLOT_BOTTOM_PAD].shape != SHAPE_NONE) {
    writeBottomSide(out, pin, L);
  }
}

void writeFootprint(Output& out, const Footprint& fp, bool first) {
  bool mil = fp.units == UNITS_MIL;
  const Lengths L{mil ? INCH_TO_MIL : INCH_TO_NM};

  out.put("%sname: \"%s\"\n", first ? "" : "\n", fp.name.c_str());
  if (!fp.author.empty()) out.put("author: \"%s\"\n", fp.author.c_str());
  if (!fp.source.empty()) out.put("source: \"%s\"\n", fp.source.c_str());
  if (!fp.description.empty()) out.put("description: \"%s\"\n", fp.description.c_str());
  out.put("  units: %s\n", mil ? "MIL" : "NM");

  out.put("  sel_rect: %s ", L(fp.selRect[0]).c_str());
  out.put("%s ", L(fp.selRect[1]).c_str());
  out.put("%s ", L(fp.selRect[2]).c_str());
  out.put("%s\n", L(fp.selRect[3]).c_str());

  out.put("  ref_text: %s ", L(fp.refHeight).c_str());
  out.put("%s ", L(fp.refX).c_str());
  out.put("%s %u ", L(fp.refY).c_str(), flipAngle(fp.refAngle));
  out.put("%s\n", L(fp.refWidth).c_str());

  if (fp.flags & FP_VALUE_TEXT) {
    out.put("  value_text: %s ", L(fp.valueHeight).c_str());
    out.put("%s ", L(fp.valueX).c_str());
    out.put("%s %u ", L(fp.valueY).c_str(), flipAngle(fp.valueAngle));
    out.put("%s\n", L(fp.valueWidth).c_str());
  }

  if (fp.flags & FP_CENTROID) {
    out.put("  centroid: %u %s", fp.centroidType, L(fp.centroidX).c_str());
    out.put(" %s", L(fp.centroidY).c_str());
    if (fp.flags & FP_CENTROID_ANGLE) {
      out.put(" %u\n", fp.centroidAngle);
    } else {
      out.put("\n");
    }
  }

  if (fp.flags & FP_GLUE) {
    for (const GlueSpot& spot : fp.glueSpots) {
      out.put("  adhesive: %u %s", spot.tag, L(spot.diameter).c_str());
      out.put(" %s", L(spot.x).c_str());
      out.put(" %s\n", L(spot.y).c_str());
    }
  }

  for (const FootprintText& text : fp.texts) {
    out.put("  text: \"%s\" %s ", text.text.c_str(), L(text.height).c_str());
    out.put("%s ", L(text.x).c_str());
    out.put("%s %u ", L(text.y).c_str(), flipAngle(text.angle));
    out.put("%s %u %u\n", L(text.strokeWidth).c_str(), text.mirror, text.tag);
  }

  for (const Polyline& poly : fp.polylines) {
    out.put("  outline_polyline: %s ", L(poly.width).c_str());
    out.put("%s ", L(poly.x).c_str());
    out.put("%s\n", L(poly.y).c_str());
    // cornerCount never exceeds the corners held; the bound keeps a
    // hand-built record from being read past its end.
    size_t corners = poly.cornerCount > 0 ? static_cast<size_t>(poly.cornerCount) : 0;
    if (corners > poly.corners.size()) corners = poly.corners.size();
    for (size_t i = 0; i < corners; ++i) {
      const Corner& corner = poly.corners[i];
      out.put("    next_corner: %s ", L(corner.x).c_str());
      out.put("%s %u\n", L(corner.y).c_str(), corner.sideStyle);
    }
    if (poly.closed) out.put("    close_polyline: %u\n", poly.closeStyle);
  }

  out.put("  n_pins: %u\n", fp.pinCount());
  for (const Pin& pin : fp.pins) writePin(out, pin, L);
}

std::string footprintText(const Footprint& footprint, bool first) {
  Output out;
  writeFootprint(out, footprint, first);
  return out.text();
}

// The record a line of the file is: its keyword, and for the pad records the
// pin they belong to.
std::string recordOf(const std::string& line, const std::string& pinName) {
  size_t start = line.find_first_not_of(" \t");
  size_t colon = line.find(':');
  std::string keyword =
      start < colon && colon != std::string::npos ? line.substr(start, colon - start) : line;
  if (keyword == "pin" || pinName.empty()) return keyword;
  return "pin \"" + pinName + "\" " + keyword;
}

// The first SMT pin without a real pad, in library order.
bool findUnwritablePin(const Library& library, size_t* footprintIndex, const Pin** unwritable) {
  for (size_t i = 0; i < library.footprints.size(); ++i) {
    for (const Pin& pin : library.footprints[i]->pins) {
      if (smtPinWritable(pin)) continue;
      *footprintIndex = i;
      *unwritable = &pin;
      return true;
    }
  }
  return false;
}

}  // namespace

bool libraryWritable(const Library& library) {
  size_t footprint;
  const Pin* pin;
  return !findUnwritablePin(library, &footprint, &pin);
}

SaveProblem findSaveProblem(const Library& library) {
  SaveProblem problem;
  const Pin* pin = nullptr;
  if (findUnwritablePin(library, &problem.footprint, &pin)) {
    problem.kind = SaveProblem::SMT_PIN_WITHOUT_PAD;
    problem.pinName = pin->name;
    return problem;
  }
  for (size_t i = 0; i < library.footprints.size(); ++i) {
    const Footprint& footprint = *library.footprints[i];
    const std::string text = footprintText(footprint, i == 0);
    size_t pinIndex = 0;
    bool inPins = false;
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
      end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      bool pinLine = line.compare(0, 9, "    pin: ") == 0;
      if (pinLine && inPins) ++pinIndex;
      if (pinLine) inPins = true;
      if (line.size() <= MAX_SAVED_LINE_LENGTH) continue;
      problem.kind = SaveProblem::LINE_TOO_LONG;
      problem.footprint = i;
      const std::string pinName =
          inPins && pinIndex < footprint.pins.size() ? footprint.pins[pinIndex].name : "";
      problem.record = recordOf(line, inPins && !pinLine ? pinName : "");
      return problem;
    }
  }
  return problem;
}

int writeLibrary(FILE* stream, const Library& library) {
  // Checked before the first byte, so the stop never leaves half a library.
  if (!libraryWritable(library)) fatalError(1527, "SMT pin without any pad");

  int written = 0;
  bool failed = false;
  for (const auto& footprint : library.footprints) {
    const std::string text = footprintText(*footprint, written == 0);
    if (fwrite(text.data(), 1, text.size(), stream) != text.size()) failed = true;
    if (failed || ferror(stream)) return -1;
    ++written;
  }
  if (fputc('\n', stream) == EOF) failed = true;
  return failed || ferror(stream) ? -1 : written;
}
