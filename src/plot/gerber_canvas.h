// The Canvas of the Plot command: one Gerber layer file per layer, drawn with
// the primitives that remember each file's aperture and position. A layer
// whose file is not open draws nothing.
#pragma once

#include <vector>

#include "plot/canvas.h"

class GerberLayer final : public LayerCanvas {
 public:
  explicit GerberLayer(LayerFile& file) : file_(file) {}

  void remark(const std::string& text) override;
  void select(const Aperture& aperture) override;
  void flash(double x, double y) override;
  int line(double x1, double y1, double x2, double y2) override;
  int rectangle(double x1, double y1, double x2, double y2) override;

 private:
  LayerFile& file_;
};

class GerberCanvas final : public Canvas {
 public:
  explicit GerberCanvas(LayerFile (&files)[PLOT_LAYER_COUNT]);
  // Each layer drawn on the file it points to.
  explicit GerberCanvas(LayerFile* const (&files)[PLOT_LAYER_COUNT]);
  LayerCanvas& layer(int plotLayer) override { return layers_[static_cast<size_t>(plotLayer)]; }

 private:
  std::vector<GerberLayer> layers_;
};
