// Creating the layer files: header, macros and aperture definitions.
#pragma once

#include <ctime>
#include <string>

#include "plot/plot_state.h"

struct LayerFilesMade {
  int created = 0;
  int failed = 0;  // layers with apertures whose file could not be created
};
// Creates the file of every layer with apertures, reporting each; writes
// nothing into them yet.
LayerFilesMade openLayerFiles(PlotState& plot);
// Writes the header, macros and aperture definitions into every open layer
// file.
void writeLayerHeaders(PlotState& plot);
// Both of the above.
LayerFilesMade createLayerFiles(PlotState& plot);
// The two comment lines and the parameters, the coordinate format with
// plot.coordinateIntegerDigits. Returns the offset in the file of the format
// block (-1 when the stream cannot tell), for rewriteCoordinateFormat.
long writeGerberHeader(PlotState& plot, FILE* file, const std::string& title);
// Writes the format block at `offset` over the one written first, with other
// integer digits (its length does not change); false when the stream cannot
// go there or the write fails. The position is then no longer the end.
bool rewriteCoordinateFormat(FILE* file, long offset, int integerDigits);
std::string formatPlotTime(const struct tm& t);

// The path of a layer's file: the library's directory, its base name, "_",
// the layer name and ".gbr".
std::string layerFilePath(const PlotState& plot, int layer);
// What View writes, all beside the layer files: the picture of the whole
// sheet "<dir><base>.svg", the page to browse it "<dir><base>.html" and the
// folder of the page's drawings "<dir><base>_view" (named in the page as
// "<base>_view"). Every View output path comes from here.
struct ViewOutputPaths {
  std::string picture, page, drawings, drawingsFromPage;
};
ViewOutputPaths viewOutputPaths(const PlotState& plot);
// The picture's path of viewOutputPaths.
std::string viewFilePath(const PlotState& plot);
// Text made fit for a G04 comment: "*" would end the comment and "%" open a
// parameter block, so both become "_".
std::string gerberCommentText(const std::string& text);
// One "%ADD...*%" line.
void writeApertureDefinition(FILE* file, const Aperture& aperture);
