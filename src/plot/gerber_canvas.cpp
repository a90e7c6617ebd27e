/*
 * Passes each drawing call on a layer to the Gerber primitives, first counting it in the
 * LayerFile's uses, even when nothing is open to write to.
 */
#include "plot/gerber_canvas.h"


#include "plot/gerber_header.h"
#include "plot/gerber_primitives.h"

void GerberLayer::remark(const std::string& text) {
  ++file_.uses;
  if (!file_.file && !file_.memory) return;
  // The comment stays open: the next command follows on its line.
  const std::string comment = "\nG04 " + gerberCommentText(text) + " *";
  writeLayerText(file_, comment.c_str(), comment.size());
}

void GerberLayer::select(const Aperture& aperture) {
  ++file_.uses;
  selectAperture(file_, aperture.dcode);
}

void GerberLayer::flash(double x, double y) {
  ++file_.uses;
  flashAt(file_, x, y);
}

// Positive on success, 0 when the layer has no output and is not measuring, -1 when a write fails.
int GerberLayer::line(double x1, double y1, double x2, double y2) {
  ++file_.uses;
  return drawLine(file_, x1, y1, x2, y2);
}

int GerberLayer::rectangle(double x1, double y1, double x2, double y2) {
  ++file_.uses;
  return drawRectangle(file_, x1, y1, x2, y2);
}

GerberCanvas::GerberCanvas(LayerFile (&files)[PLOT_LAYER_COUNT]) {
  layers_.reserve(PLOT_LAYER_COUNT);
  // Layers keep a reference, not a copy, so the files must outlive the canvas.
  for (LayerFile& file : files) layers_.emplace_back(file);
}

GerberCanvas::GerberCanvas(LayerFile* const (&files)[PLOT_LAYER_COUNT]) {
  layers_.reserve(PLOT_LAYER_COUNT);
  // Every pointer is dereferenced here, so none may be null.
  for (LayerFile* file : files) layers_.emplace_back(*file);
}
