// Everything that lives for one Plot command.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "font/stroke_font.h"
#include "library/footprint.h"
#include "library/pad_geometry.h"
#include "platform/platform.h"

enum PlotLayer : int {
  LAYER_TOP = 0,
  LAYER_INNER,
  LAYER_BOTTOM,
  LAYER_SILK,
  LAYER_BSILK,
  LAYER_HOLES,
  PLOT_LAYER_COUNT
};

// Name of each layer in file names and titles: "Top", "Inner", ...
const char* plotLayerName(int layer);

enum ApertureKind : int {
  APERTURE_CIRCLE = 1,
  APERTURE_SQUARE = 2,
  APERTURE_RECTANGLE = 3,
  APERTURE_ROUNDED_RECTANGLE = 4,
  APERTURE_OBROUND = 5,
  APERTURE_OCTAGON = 6,
  APERTURE_CENTROID = 9,
  APERTURE_ANGLE_0 = 10,  // 10 to 13: 0, 90, 180, 270 degrees
  APERTURE_GLUE = 14,
  APERTURE_DEFAULT_GLUE = 15
};


constexpr int FIRST_DCODE = 10;
constexpr int LAST_DCODE = 999;
// D-codes 10 to 999 can be selected, so a layer holds at most this many.
constexpr int MAX_LAYER_APERTURES = LAST_DCODE - FIRST_DCODE + 1;

struct Aperture {
  int dcode = 0;
  int kind = 0;
  int orientation = 0;
  double sizes[4] = {0, 0, 0, 0};
};

// What makes two apertures the same: the kind, and the orientation and sizes
// that kind compares (the others zero).
using ApertureKey = std::tuple<int, int, double, double, double, double>;

// By the bits of the key's members: a key holds no NaN and no -0.0, so that
// keys equal as numbers have the same bits.
struct ApertureKeyHash {
  size_t operator()(const ApertureKey& key) const;
};

struct ApertureList {
  std::vector<Aperture> entries;
  // Index into `entries` by identity, so that finding an aperture does not
  // scan the list. Apertures with a NaN size equal nothing and are not indexed.
  std::unordered_map<ApertureKey, size_t, ApertureKeyHash> lookup;
  // The aperture found or added last, by its D-code: the pads of a
  // footprint's pins mostly repeat the one before.
  bool haveLast = false;
  ApertureKey lastIdentity;
  int lastDcode = 0;
  // Index into `entries` of D-code FIRST_DCODE + i; the sort moves entries
  // but keeps their D-codes.
  std::vector<size_t> positionOfDcode;
  bool needsRoundedRectangleMacro = false;
  bool needsCentroidMacro = false;
  bool needsAngleMacro = false;
  bool needsGlueMacros = false;
};

// The D-codes one footprint is drawn with, each in its element's layer list
// (0: the element has no aperture and is left out).
struct PinDcodes {
  int topPadDcode = 0, innerPadDcode = 0, bottomPadDcode = 0, holeDcode = 0;
};
struct FootprintApertures {
  int labelDcode = 0;  // top layer: the selection rectangle and the label
  int refTextDcode = 0, valueTextDcode = 0, centroidDcode = 0, angleDcode = 0;
  int pinNameDcode = 0;        // silk
  int bottomPinNameDcode = 0;  // bottom silk
  std::vector<int> textDcodes;      // one per footprint text
  std::vector<int> glueDcodes;      // one per glue spot
  std::vector<int> polylineDcodes;  // one per polyline
  std::vector<PinDcodes> pins;      // one per pin
};

// A point no drawn coordinate equals: the first line in a file starts with a move.
constexpr double POINT_UNSET = 1000000.0;

struct LayerFile {
  platform::File file;  // where the drawing goes
  // The file being written for this layer, put in place by closeLayerFiles
  // only when the whole plot was written (none for a stream a test supplies).
  std::unique_ptr<platform::ReplacingFile> output;
  // What is written waits here and goes to `file` in large blocks
  // (writeLayerText, flushLayer); after a block failed to go, nothing more
  // is written.
  std::unique_ptr<char[]> pending;
  size_t pendingSize = 0;
  bool writeFailed = false;
  // The largest coordinate, in plot units and without its sign, that the
  // drawing has written; a dry run draws without a file and only notes it.
  bool measuring = false;
  int64_t reach = 0;
  // Where the header's coordinate format block starts in the file, so that
  // its integer digits can be rewritten (-1: the stream cannot tell).
  long formatOffset = -1;
  int currentDcode = 0;
  double currentX = POINT_UNSET;
  double currentY = POINT_UNSET;
  // When set, the blocks go here in place of a file: a part of the drawing
  // made on another thread, to be written to the file in its turn.
  std::string* memory = nullptr;
  // Calls of the drawing on this layer (remarks, selections, flashes, lines
  // and rectangles), written or not: a footprint that makes none leaves the
  // layer as it found it, whatever state that was.
  uint64_t uses = 0;
};

struct SheetLayout {
  std::vector<double> rowHeight;
  std::vector<double> rowUsedWidth;
  std::vector<double> rowBaseline;
  size_t rowCount = 0;
  size_t currentRow = 0;
  double widestRow = 0;
  double cursorX = 0;
  double cursorY = 0;
};

// The sheet is 8 in wide unless Plot /W says otherwise; the rows may fill it
// less the margin.
constexpr double DEFAULT_SHEET_WIDTH = 8.0;
constexpr double PLOT_MARGIN = 0.305;
constexpr double DEFAULT_PLOT_WIDTH = DEFAULT_SHEET_WIDTH - PLOT_MARGIN;

struct PlotState {
  double plotWidth = DEFAULT_PLOT_WIDTH;
  bool allowDuplicatePlots = false;
  std::string plotMaskText;
  LayerFile layerFiles[PLOT_LAYER_COUNT];
  ApertureList apertureLists[PLOT_LAYER_COUNT];
  int framePenDcode = 0;
  int titlePenDcode = 0;
  // Integer digits of the coordinate format the headers are written with.
  // When `formatSettledAtClose`, that is the fewest, and closeLayerFiles
  // writes each file's format again with what the farthest coordinate of the
  // plot needs; otherwise a dry run of the plot found it beforehand.
  int coordinateIntegerDigits = 2;
  bool formatSettledAtClose = false;
  SheetLayout layout;
  // By index into the open library: the apertures of each selected
  // footprint, and how often it has been measured or placed in this pass.
  std::vector<FootprintApertures> footprintApertures;
  std::vector<int> plotCounts;
  // By index into the open library: whether every size of the footprint can
  // be plotted (invalidPlotSize finds nothing), for those a pattern of the
  // command names and that have no data errors; 0 for the others.
  std::vector<char> sizesValid;
  std::string libraryFileName;
  std::string libraryDirectory;
  const StrokeFont* font = nullptr;
};
