#include "library/writer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "library/fatal.h"
#include "library/number_text.h"
#include "library/pad_records.h"
#include "library/parallel.h"
#include "platform/platform.h"

std::string formatNumber(double value) {
  std::string text;
  appendLibraryNumber(text, value);
  return text;
}

namespace {

// Must accept the same SMT pins for which writePin finds a side to write; if the two drift apart,
// a pin could pass the check and be saved without pad lines.
bool smtPinWritable(const Pin& pin) {
  if (pin.holeDiameter != 0) return true;
  if (pin.hasTopPad && pin.pads[SLOT_TOP_PAD].shape != SHAPE_NONE) return true;
  return pin.hasBottomPad && pin.pads[SLOT_BOTTOM_PAD].shape != SHAPE_NONE;
}

// Text gathered for the file. It grows and never shrinks, so a buffer that
// is filled and emptied block after block allocates only at the start.
class TextBuffer {
 public:
  // Where `length` more characters go; commit() says how many were written.
  char* room(size_t length) {
    // size_ never exceeds capacity_, so the unsigned difference cannot wrap. Growing may move the
    // text, so a pointer from an earlier call is invalid after the next one.
    if (capacity_ - size_ < length) grow(length);
    return data_.get() + size_;
  }
  void commit(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  void append(const char* text, size_t length) {
    memcpy(room(length), text, length);
    size_ += length;
  }
  void clear() { size_ = 0; }
  const char* data() const { return data_.get(); }
  size_t size() const { return size_; }

 private:
  void grow(size_t length) {
    // Doubling keeps repeated growth cheap, and size_ + length covers a single request larger than
    // that. The first call allocates 65536 bytes; with 65530 used and 10 more wanted, the capacity
    // becomes 131072.
    size_t capacity = std::max({capacity_ * 2, size_ + length, size_t(1) << 16});
    std::unique_ptr<char[]> data(new char[capacity]);
    if (size_ > 0) memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// The lines of one footprint, written field by field: a record is its
// keyword, then each value after one blank.
class Output {
 public:
  // Keeps a reference to the buffer, which must outlive this object. The factor is fixed for the
  // whole footprint, since its lengths share one unit.
  Output(TextBuffer& text, double factor) : text_(text), factor_(factor) {}

  // Adds no blank of its own, so two calls in a row join into one keyword; writeSide uses this for
  // its indentation.
  Output& keyword(const char* keyword) {
    text_.append(keyword, strlen(keyword));
    return *this;
  }
  // A length held in inches, written in the footprint's unit.
  Output& length(double inches) {
    const double value = inches * factor_;
    char* out = text_.room(1 + LIBRARY_NUMBER_ROOM);
    *out++ = ' ';
    if (char* end = putLibraryNumber(out, value)) {
      text_.commit(end);
    } else {
      // On a null result only the blank is kept. It has to be committed before the append, which
      // starts at size_ and may move the buffer.
      text_.commit(out);
      std::string number;
      appendLibraryNumber(number, value);
      text_.append(number.data(), number.size());
    }
    return *this;
  }
  Output& whole(uint32_t value) {
    // Room for the blank and 20 digits; the largest 32-bit value, 4294967295, needs only 10.
    char* out = text_.room(1 + 20);
    *out++ = ' ';
    text_.commit(putUnsigned(out, value));
    return *this;
  }
  // Up to a NUL, as a C string reads.
  Output& quoted(const std::string& value) {
    const size_t length = strlen(value.c_str());
    // The three extra characters are the leading blank and the two quotes.
    char* out = text_.room(length + 3);
    out[0] = ' ';
    out[1] = '"';
    memcpy(out + 2, value.c_str(), length);
    out[length + 2] = '"';
    text_.commit(out + length + 3);
    return *this;
  }
  void end() { text_.append("\n", 1); }

 private:
  TextBuffer& text_;
  double factor_;
};

// The connect value is a sixth, optional field: when it is left out, the line simply ends after
// the radius.
void writeCopperPad(Output& out, const char* keyword, const Pad& pad, bool writeConnect) {
  out.keyword(keyword).whole(pad.shape).length(pad.width).length(pad.len1).length(pad.len2).length(pad.radius);
  if (writeConnect) out.whole(pad.connect);
  out.end();
}

void writeMaskPad(Output& out, const char* keyword, const Pad& pad) {
  out.keyword(keyword).whole(pad.shape).length(pad.width).length(pad.len1).length(pad.len2).length(pad.radius).end();
}

// The copper pad of one side, then the mask and paste records the pin has
// on that side.
void writeSide(Output& out, const Pin& pin, bool bottom) {
  writeCopperPad(out, bottom ? "      bottom_pad:" : "      top_pad:",
                 pin.pads[bottom ? SLOT_BOTTOM_PAD : SLOT_TOP_PAD], (pin.flags & PIN_CONNECT) != 0);
  for (const MaskRecord& record : MASK_RECORDS) {
    // The pin's flag alone decides whether the record is written; the slot's contents are not
    // looked at. Lines come out in the order of MASK_RECORDS.
    if (record.bottom != bottom || !(pin.flags & record.flag)) continue;
    writeMaskPad(out.keyword("      "), record.keyword, pin.pads[record.slot]);
  }
}

void writeInnerPad(Output& out, const Pin& pin) {
  // An inner pad needs both flags to carry its connect value. With PIN_CONNECT alone, the top and
  // bottom pads show theirs and the inner line ends at the radius.
  writeCopperPad(out, "      inner_pad:", pin.pads[SLOT_INNER_PAD],
                 (pin.flags & PIN_CONNECT) && (pin.flags & PIN_INNER_CONNECT));
}

void writePin(Output& out, const Pin& pin) {
  out.keyword("    pin:").quoted(pin.name).length(pin.holeDiameter).length(pin.x).length(pin.y)
      .whole(flipAngle(pin.angle)).end();

  // A drilled pin may have any mix of pads, or none. Mask and paste records hang on their side's
  // pad: with hasTopPad unset, a top mask is not written even if its flag is set.
  if (pin.holeDiameter != 0) {
    if (pin.hasTopPad) writeSide(out, pin, false);
    if (pin.hasInnerPad) writeInnerPad(out, pin);
    if (pin.hasBottomPad) writeSide(out, pin, true);
    return;
  }
  // An SMT pin has pads on one side only: the top when it has a real top pad.
  if (pin.hasTopPad && pin.pads[SLOT_TOP_PAD].shape != SHAPE_NONE) {
    writeSide(out, pin, false);
  } else if (pin.hasBottomPad && pin.pads[SLOT_BOTTOM_PAD].shape != SHAPE_NONE) {
    writeSide(out, pin, true);
  }
}

// Appends the lines of the footprint to `text`.
void writeFootprint(TextBuffer& text, const Footprint& fp, bool first) {
  // Any unit other than UNITS_MIL, including 0 for none given, is written as NM. A length of 0.025
  // inches becomes 25 in MIL and 635000 in NM.
  bool mil = fp.units == UNITS_MIL;
  Output out(text, mil ? INCH_TO_MIL : INCH_TO_NM);

  // A bare end() gives the empty line that separates this footprint from the one before.
  if (!first) out.end();
  out.keyword("name:").quoted(fp.name).end();
  if (!fp.author.empty()) out.keyword("author:").quoted(fp.author).end();
  if (!fp.source.empty()) out.keyword("source:").quoted(fp.source).end();
  if (!fp.description.empty()) out.keyword("description:").quoted(fp.description).end();
  out.keyword(mil ? "  units: MIL" : "  units: NM").end();

  out.keyword("  sel_rect:").length(fp.selRect[0]).length(fp.selRect[1]).length(fp.selRect[2])
      .length(fp.selRect[3]).end();
  // Stored text and pin angles pass through flipAngle on their way out: a stored 270 is written as
  // 90, while 0 and 180 stay as they are.
  out.keyword("  ref_text:").length(fp.refHeight).length(fp.refX).length(fp.refY)
      .whole(flipAngle(fp.refAngle)).length(fp.refWidth).end();
  if (fp.flags & FP_VALUE_TEXT) {
    out.keyword("  value_text:").length(fp.valueHeight).length(fp.valueX).length(fp.valueY)
        .whole(flipAngle(fp.valueAngle)).length(fp.valueWidth).end();
  }

  if (fp.flags & FP_CENTROID) {
    out.keyword("  centroid:").whole(fp.centroidType).length(fp.centroidX).length(fp.centroidY);
    // Unlike the text and pin angles, this one is written as stored, without flipAngle.
    if (fp.flags & FP_CENTROID_ANGLE) out.whole(fp.centroidAngle);
    out.end();
  }

  // The flag rules, not the list: spots held without FP_GLUE are left out of the file.
  if (fp.flags & FP_GLUE) {
    for (const GlueSpot& spot : fp.glueSpots) {
      out.keyword("  adhesive:").whole(spot.tag).length(spot.diameter).length(spot.x).length(spot.y)
          .end();
    }
  }

  for (const FootprintText& t : fp.texts) {
    out.keyword("  text:").quoted(t.text).length(t.height).length(t.x).length(t.y)
        .whole(flipAngle(t.angle)).length(t.strokeWidth).whole(t.mirror).whole(t.tag).end();
  }

  for (const Polyline& poly : fp.polylines) {
    out.keyword("  outline_polyline:").length(poly.width).length(poly.x).length(poly.y).end();
    for (const Corner& corner : poly.corners) {
      out.keyword("    next_corner:").length(corner.x).length(corner.y).whole(corner.sideStyle)
          .end();
    }
    if (poly.closed) out.keyword("    close_polyline:").whole(poly.closeStyle).end();
  }

  out.keyword("  n_pins:").whole(fp.pinCount()).end();
  for (const Pin& pin : fp.pins) writePin(out, pin);
}

// The record a line of the file is: its keyword, and for the pad records the
// pin they belong to.
std::string recordOf(const std::string& line, const std::string& pinName) {
  size_t start = line.find_first_not_of(" \t");
  size_t colon = line.find(':');
  // Leading blanks and the colon are cut off, so "      top_pad: 1 60" gives "top_pad". A line
  // without a colon is returned whole.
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
  // Only the verdict matters here; the index and the pin are set only when one is found, and are
  // dropped.
  return !findUnwritablePin(library, &footprint, &pin);
}

bool savedLineReadsBack(const char* line, size_t length) {
  if (length <= MAX_SAVED_LINE_LENGTH) return true;
  // Just one character of excess can be tolerated, and only if it is the quote. With the limit at
  // 127, a name of 120 characters makes a line of 7 + 120 + 1 = 128 and passes; 121 makes 129 and
  // fails.
  if (length != MAX_SAVED_LINE_LENGTH + 1 || line[length - 1] != '"') return false;
  static const char* const QUOTED_HEADER_RECORDS[] = {"name: \"", "author: \"", "source: \"",
                                                      "description: \""};
  for (const char* keyword : QUOTED_HEADER_RECORDS) {
    const size_t keywordLength = strlen(keyword);
    // The text between the quotes holds no quote of its own.
    if (length > keywordLength && memcmp(line, keyword, keywordLength) == 0) {
      // The search leaves out the closing quote itself. An earlier quote would end the text sooner
      // for the reader, so such a line is refused.
      return memchr(line + keywordLength, '"', length - keywordLength - 1) == nullptr;
    }
  }
  return false;
}

namespace {

// Libraries of fewer footprints are made into text on the calling thread.
constexpr size_t SPREAD_FROM_FOOTPRINTS = 256;

// The first line of the footprint's saved text that the reader would cut, as
// a problem of that footprint; NONE when every line reads back. `text` is
// room to make the text in.
SaveProblem lineProblemOf(const Footprint& footprint, size_t index, TextBuffer& text) {
  SaveProblem problem;
  text.clear();
  writeFootprint(text, footprint, index == 0);
  const char* data = text.data();
  size_t pinIndex = 0;
  bool inPins = false;
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    const void* lineEnd = memchr(data + start, '\n', text.size() - start);
    end = lineEnd ? static_cast<size_t>(static_cast<const char*>(lineEnd) - data) : text.size();
    size_t length = end - start;
    bool pinLine = length >= 9 && memcmp(data + start, "    pin: ", 9) == 0;
    if (pinLine && inPins) ++pinIndex;
    if (pinLine) inPins = true;
    if (savedLineReadsBack(data + start, length)) continue;
    problem.kind = SaveProblem::LINE_TOO_LONG;
    problem.footprint = index;
    const std::string pinName =
        inPins && pinIndex < footprint.pins.size() ? footprint.pins[pinIndex].name : "";
    problem.record = recordOf(std::string(data + start, length), inPins && !pinLine ? pinName : "");
    return problem;
  }
  return problem;
}

}  // namespace

SaveProblem findSaveProblem(const Library& library) {
  SaveProblem problem;
  const Pin* pin = nullptr;
  if (findUnwritablePin(library, &problem.footprint, &pin)) {
    problem.kind = SaveProblem::SMT_PIN_WITHOUT_PAD;
    problem.pinName = pin->name;
    return problem;
  }
  // The footprints are looked at side by side; the first in library order
  // with a line too long is the one told of.
  const size_t count = library.footprints.size();
  std::atomic<size_t> first{count};
  forEachIndex(
      count,
      [&](size_t i) {
        if (i > first.load()) return;
        thread_local TextBuffer text;
        if (lineProblemOf(*library.footprints[i], i, text).kind == SaveProblem::NONE) return;
        for (size_t seen = first.load(); i < seen && !first.compare_exchange_weak(seen, i);) {
        }
      },
      0, SPREAD_FROM_FOOTPRINTS);
  if (first.load() == count) return problem;
  TextBuffer text;
  return lineProblemOf(*library.footprints[first.load()], first.load(), text);
}

int writeLibrary(FILE* stream, const Library& library) {
  // Checked before the first byte, so the stop never leaves half a library.
  if (!libraryWritable(library)) fatalError(FATAL_SMT_PIN_WITHOUT_PAD);

  // Footprints are made into text in batches, side by side, and the batches
  // written in order, a round of a few for each thread at a time, so that
  // memory holds little of the library at once.
  constexpr size_t BATCH = 64;
  // Every so much written, the disk is asked to start on it, so that the
  // sync of the file at its close waits for the last part only.
  constexpr size_t WRITE_BACK_BYTES = size_t(8) << 20;
  const size_t count = library.footprints.size();
  const size_t batches = (count + BATCH - 1) / BATCH;
  const unsigned threads = count < SPREAD_FROM_FOOTPRINTS ? 1 : threadsForIndexes(batches);
  std::vector<TextBuffer> texts(size_t(threads) * 2);
  size_t unsent = 0;
  for (size_t round = 0; round < batches; round += texts.size()) {
    const size_t inRound = std::min(texts.size(), batches - round);
    forEachIndex(
        inRound,
        [&](size_t b) {
          TextBuffer& text = texts[b];
          text.clear();
          const size_t from = (round + b) * BATCH;
          for (size_t i = from; i < std::min(count, from + BATCH); ++i) {
            writeFootprint(text, *library.footprints[i], i == 0);
          }
        },
        threads);
    for (size_t b = 0; b < inRound; ++b) {
      const TextBuffer& text = texts[b];
      if (fwrite(text.data(), 1, text.size(), stream) != text.size() || ferror(stream)) return -1;
      unsent += text.size();
    }
    if (unsent >= WRITE_BACK_BYTES) {
      unsent = 0;
      platform::startWriteBack(stream);
    }
  }
  if (fwrite("\n", 1, 1, stream) != 1 || ferror(stream)) return -1;
  return static_cast<int>(count);
}

std::string libraryAsText(const Library& library) {
  if (!libraryWritable(library)) fatalError(FATAL_SMT_PIN_WITHOUT_PAD);
  TextBuffer text;
  bool first = true;
  for (const auto& footprint : library.footprints) {
    writeFootprint(text, *footprint, first);
    first = false;
  }
  text.append("\n", 1);
  return std::string(text.data(), text.size());
}
