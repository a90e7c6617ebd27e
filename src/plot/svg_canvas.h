// The Canvas of the View command: the whole plot sheet as one SVG picture.
// Each plot layer collects its drawing in a group of its own; flashes are the
// exact outlines of the apertures the Gerber layers define, lines are strokes
// of the pen's width with round ends and joins. Coordinates are the plot's
// inches with y turned downwards, as SVG wants it, so nothing is mirrored.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "plot/canvas.h"

// The extent of what was drawn, in plot inches (y up).
struct SvgBounds {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool empty = true;
  void add(double x, double y, double reach);
  void add(const SvgBounds& other);
};

class SvgLayer final : public LayerCanvas {
 public:
  void remark(const std::string&) override {}
  void select(const Aperture& aperture) override;
  void flash(double x, double y) override;
  int line(double x1, double y1, double x2, double y2) override;
  int rectangle(double x1, double y1, double x2, double y2) override;

  // The layer's elements not yet moved to its spill file; the path being
  // drawn is ended first.
  const std::string& elements();
  const SvgBounds& bounds() const { return bounds_; }
  // Writes all of the layer's elements to `file`; false when a write failed.
  bool copyTo(FILE* file);
  // From now on the layer also keeps what is drawn for takeRecent.
  void keepRecent() { keepRecent_ = true; }
  // The elements drawn since the last call (the open path ended first); the
  // layer keeps them for the whole picture as well.
  std::string takeRecent();

 private:
  void endPath();
  // Moves the elements to the spill file once they are many, so that a
  // large picture does not stay in memory; without a spill file they stay.
  void spillWhenLarge();

  std::string text_;
  bool keepRecent_ = false;
  std::string recent_;      // of what takeRecent returns, the part spilled
  size_t recentFrom_ = 0;   // where the rest starts in text_
  platform::File spill_;
  bool spillFailed_ = false;
  std::string path_;  // the open path's "d" data, empty when none is open
  Aperture aperture_;
  bool selected_ = false;
  double lastX_ = 0, lastY_ = 0;
  SvgBounds bounds_;
};

// One footprint's cell on the sheet, for its hover title.
struct SvgCell {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // plot inches, y up
  std::string title;
};

class SvgCanvas final : public Canvas {
 public:
  SvgCanvas();
  LayerCanvas& layer(int plotLayer) override { return layers_[static_cast<size_t>(plotLayer)]; }

  void addCell(const SvgCell& cell) { cells_.push_back(cell); }
  // Writes the whole picture; false when any write failed.
  bool write(FILE* file, const std::string& title);
  // Every layer keeps what is drawn for takeRecent.
  void keepRecent();

  // The picture's window in its own units (inches, y down): what was drawn,
  // a margin and the legend's row below.
  struct Window {
    double left = 0, top = 0, width = 0, height = 0;
    double legendY = 0;  // plot inches, y up
    SvgBounds drawn;
  };
  Window window();

 private:
  std::vector<SvgLayer> layers_;
  std::vector<SvgCell> cells_;
};

// The fill colour of each plot layer's group in the picture ("#rrggbb").
const char* svgLayerColour(int plotLayer);
// The board colour behind the layers; the holes are drawn in it.
extern const char* const SVG_BOARD_COLOUR;
// The order of the picture's layer groups, bottom of the stack first.
extern const int SVG_DRAWING_ORDER[PLOT_LAYER_COUNT];

// `text` as XML character data: decoded to UTF-8 by textToUtf8's rule, markup
// characters escaped, control characters XML cannot carry as '?'.
std::string xmlText(const std::string& text);
// A number of the picture: at most six decimals, as the Gerber coordinates,
// without trailing zeros.
std::string svgNumber(double value);
