// The in-memory form of a footprint library. Every length is held in inches,
// whatever unit the file used; text and pin angles are held flipped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Units of a footprint's file records.
constexpr uint32_t UNITS_NM = 1;
constexpr uint32_t UNITS_MIL = 2;
constexpr double NM_TO_INCH = 1.0 / 25400000.0;
constexpr double MIL_TO_INCH = 0.001;
constexpr double INCH_TO_NM = 25400000.0;
constexpr double INCH_TO_MIL = 1000.0;
constexpr double INCH_TO_MM = 25.4;
constexpr double DEG_TO_RAD = 3.14159265358979323846 / 180.0;

constexpr uint32_t MAX_FOOTPRINTS = 8192;

// Field limits in characters (the terminator of the file format's buffers not
// counted).
constexpr size_t MAX_NAME_LENGTH = 127;   // footprint, pin and LibInfo names
constexpr size_t MAX_TEXT_LENGTH = 255;   // author, source, description, free text
constexpr size_t MAX_PATH_LENGTH = 259;   // library path

// Footprint::flags
constexpr uint32_t FP_CENTROID = 0x1;
constexpr uint32_t FP_GLUE = 0x2;
constexpr uint32_t FP_VALUE_TEXT = 0x80;
constexpr uint32_t FP_CENTROID_ANGLE = 0x100;

// Footprint::nameFlags and LibInfo::nameFlags
constexpr uint32_t NAME_DUPLICATE = 0x1;
constexpr uint32_t NAME_CASE_MATCH = 0x2;

// Pin::flags
constexpr uint32_t PIN_TOP_MASK = 0x4;
constexpr uint32_t PIN_TOP_PASTE = 0x8;
constexpr uint32_t PIN_BOTTOM_MASK = 0x10;
constexpr uint32_t PIN_BOTTOM_PASTE = 0x20;
constexpr uint32_t PIN_CONNECT = 0x40;
constexpr uint32_t PIN_INNER_CONNECT = 0x200;

enum PadSlot : int {
  SLOT_TOP_PAD = 0,
  SLOT_TOP_MASK = 1,
  SLOT_TOP_PASTE = 2,
  SLOT_INNER_PAD = 3,
  SLOT_BOTTOM_PAD = 4,
  SLOT_BOTTOM_MASK = 5,
  SLOT_BOTTOM_PASTE = 6,
  PAD_SLOT_COUNT = 7
};

enum PadShape : uint32_t {
  SHAPE_NONE = 0,
  SHAPE_ROUND = 1,
  SHAPE_SQUARE = 2,
  SHAPE_RECT = 3,
  SHAPE_ROUNDED_RECT = 4,
  SHAPE_OVAL = 5,
  SHAPE_OCTAGON = 6
};

// An angle field holds a whole number of degrees with a sign, read into 32
// bits as "%u" reads it (so "-90" arrives as 2^32 - 90): the number it holds.
inline int32_t signedDegrees(uint32_t a) {
  return a < 0x80000000u ? static_cast<int32_t>(a)
                         : static_cast<int32_t>(int64_t(a) - (int64_t(1) << 32));
}
// The same direction within one turn, 0 to 359: -90 -> 270, -450 -> 270,
// 450 -> 90, 720 -> 0. Every reading of an angle as a direction goes through
// this.
inline uint32_t reduceAngle(uint32_t a) {
  const int32_t within = signedDegrees(a) % 360;
  return static_cast<uint32_t>(within < 0 ? within + 360 : within);
}

// (360 - a) mod 360 of the reduced angle, so that any two angles of one
// direction flip alike: 90 -> 270, 450 -> 270, -90 -> 90, 720 -> 0. The
// result is below 360, so flipping it again gives back reduceAngle(a).
inline uint32_t flipAngle(uint32_t a) { return (360u - reduceAngle(a)) % 360u; }

// One pad slot of a pin. `connect` is meaningful for the three copper slots
// only, and only its two low bits are stored.
struct Pad {
  uint32_t shape = 0;
  uint32_t connect = 0;
  double width = 0, len1 = 0, len2 = 0, radius = 0;
};

// The pad slots of a pin. Only the slots that were filled are stored (most
// pins fill two or three of the seven); a slot not stored reads as an empty
// pad, all values 0.
class PadSet {
 public:
  PadSet() = default;
  PadSet(const PadSet& other) { *this = other; }
  PadSet& operator=(const PadSet& other);
  PadSet(PadSet&& other) noexcept : pads_(other.pads_), held_(other.held_), pool_(other.pool_) {
    other.pads_ = nullptr;
    other.held_ = 0;
  }
  PadSet& operator=(PadSet&& other) noexcept;
  ~PadSet() { release(); }

  const Pad& operator[](int slot) const {
    return holds(slot) ? pads_[rank(slot)] : EMPTY;
  }
  // The slot to fill, stored (empty) first when it was not.
  Pad& slot(int index);
  bool holds(int slot) const { return (held_ >> slot & 1u) != 0; }
  // Stores pads[s] for every slot s whose bit is set in `held`, and no other.
  void assign(const Pad* pads, unsigned held);

 private:
  static const Pad EMPTY;
  // Index of the slot among those stored: the stored slots below it.
  int rank(int slot) const { return countOf(held_ & ((1u << slot) - 1u)); }
  static int countOf(unsigned slots) {
#if defined(__GNUC__)
    return __builtin_popcount(slots);
#else
    int count = 0;
    for (; slots != 0; slots &= slots - 1u) ++count;
    return count;
#endif
  }
  void release() noexcept;

  Pad* pads_ = nullptr;  // the stored slots in slot order, from the pad pool
  unsigned held_ = 0;
  uint16_t pool_ = 0;  // the pool pads_ came from, and goes back to
};

// While one lives, the pads that the calling thread stores come from a pool
// that no other thread takes from, so that threads reading footprints side by
// side need no lock. The pool outlives it, with the pads it gave, and is the
// next lease's; pads go back to the pool they came from, by any thread while
// none takes from that pool.
class PadPoolLease {
 public:
  PadPoolLease();
  ~PadPoolLease();
  PadPoolLease(const PadPoolLease&) = delete;
  PadPoolLease& operator=(const PadPoolLease&) = delete;

 private:
  uint16_t pool_;
  uint16_t previous_;
};

struct Pin {
  std::string name;  // at most MAX_NAME_LENGTH
  double holeDiameter = 0;  // 0 marks a surface-mount pin
  double x = 0, y = 0;
  uint32_t angle = 0;  // stored (flipped) form
  uint32_t hasTopPad = 0, hasInnerPad = 0, hasBottomPad = 0;
  uint32_t flags = 0;
  PadSet pads;
};

struct Corner {
  double x = 0, y = 0;
  uint32_t sideStyle = 0;  // style of the side that ends at this corner
};

struct Polyline {
  double width = 0, x = 0, y = 0;
  std::vector<Corner> corners;  // the next_corner records, in file order
  uint32_t closed = 0;
  uint32_t closeStyle = 0;
};

struct FootprintText {
  std::string text;  // at most MAX_TEXT_LENGTH
  double height = 0, x = 0, y = 0;
  uint32_t angle = 0;  // stored (flipped) form
  double strokeWidth = 0;
  uint32_t mirror = 0;
  uint32_t tag = 0;
};

struct GlueSpot {
  uint32_t tag = 0;
  double diameter = 0, x = 0, y = 0;
};

// A footprint's own fields, all but its element arrays, so that one
// assignment copies every one of them.
struct FootprintHeader {
  std::string name;         // at most MAX_NAME_LENGTH
  std::string author;       // at most MAX_TEXT_LENGTH
  std::string source;       // at most MAX_TEXT_LENGTH
  std::string description;  // at most MAX_TEXT_LENGTH
  uint32_t flags = 0;
  uint32_t units = 0;
  uint32_t centroidType = 0;
  uint32_t centroidAngle = 0;
  uint32_t refAngle = 0;
  uint32_t valueAngle = 0;
  uint32_t nameFlags = 0;
  uint32_t errorCount = 0;  // 0 or 1: reading stops at a footprint's first error
  double selRect[4] = {0, 0, 0, 0};  // x1, y1, x2, y2
  double centroidX = 0, centroidY = 0;
  double refHeight = 0, refWidth = 0, refX = 0, refY = 0;
  double valueHeight = 0, valueWidth = 0, valueX = 0, valueY = 0;
  uint32_t declaredPinCount = 0;  // the n_pins record's count (see pinCount)
};

struct Footprint : FootprintHeader {
  std::vector<FootprintText> texts;   // textCount = texts.size()
  std::vector<GlueSpot> glueSpots;    // glueCount = glueSpots.size()
  std::vector<Polyline> polylines;    // polylineCount = polylines.size()
  // The pins read. When reading stopped early, the pin that failed is the
  // last one held: memory grows with what the file holds, not with what its
  // n_pins record declares.
  std::vector<Pin> pins;

  // The count of the n_pins record, even when reading stopped early; the pins
  // not read count as empty ones (no name, no pads, all values 0).
  uint32_t pinCount() const {
    uint32_t held = static_cast<uint32_t>(pins.size());
    return held > declaredPinCount ? held : declaredPinCount;
  }
  bool hasDataErrors() const { return errorCount != 0; }
};

struct Library {
  std::string path;  // as opened, extension included; at most MAX_PATH_LENGTH
  uint32_t attributes = 0;  // bit 0: read-only at load time
  uint32_t duplicateCount = 0;
  uint32_t errorCount = 0;
  uint32_t warningCount = 0;
  int32_t changed = 0;
  // The load stopped at MAX_FOOTPRINTS: the file holds more than the library,
  // so saving over it would lose the rest.
  bool loadedInPart = false;
  // The warnings and errors of the load that made the library, as its error
  // list file held them; errorListMade is false when that file could not be
  // written or read back.
  std::string errorList;
  bool errorListMade = false;
  std::vector<std::unique_ptr<Footprint>> footprints;  // library order

  uint32_t count() const { return static_cast<uint32_t>(footprints.size()); }
};

constexpr uint32_t ATTRIBUTE_READ_ONLY = 0x1;

// One name-check entry per footprint, made by the reader, flagged by the
// duplicate-name check.
struct LibInfo {
  std::string name;
  size_t index = 0;  // of the footprint in the library
  uint32_t nameFlags = 0;
  uint32_t errorCount = 0;
};

// Stores at most `limit` characters of `text` in `field`: every fixed-size
// field of the file format is filled through this, so none can be overrun.
void setLimited(std::string& field, const std::string& text, size_t limit);
