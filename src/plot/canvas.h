// What rendering draws on. The layout and the geometry of a plot are worked
// out once; a Canvas turns them into one file format or another (Gerber
// layer files, a picture). Each layer keeps its own selected aperture and its
// own current point: a line that starts where the last one ended continues
// it, so a format that can say so need not move there again.
#pragma once

#include <string>

#include "plot/plot_state.h"

class LayerCanvas {
 public:
  virtual ~LayerCanvas() = default;

  // A note for a reader of the output (the footprint's name before its
  // drawing); formats without notes leave it out.
  virtual void remark(const std::string& text) = 0;
  // The aperture the following flashes and lines use: its D-code, kind,
  // orientation and sizes.
  virtual void select(const Aperture& aperture) = 0;
  // The selected aperture's shape at (x, y).
  virtual void flash(double x, double y) = 0;
  // A line drawn with the selected aperture as the pen. Positive when it was
  // drawn; 0 or less when the output failed or the layer is not drawn.
  virtual int line(double x1, double y1, double x2, double y2) = 0;
  // The outline of the axis-parallel rectangle with these opposite corners;
  // returns as line() does for the first side that was not drawn.
  virtual int rectangle(double x1, double y1, double x2, double y2) = 0;
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  // One of the PlotLayer layers.
  virtual LayerCanvas& layer(int plotLayer) = 0;
};
