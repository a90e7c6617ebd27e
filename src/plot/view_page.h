// The page View writes for browsing a library: one HTML file with the names,
// the details and the script (no network, nothing from outside), and beside
// it a folder of drawings, a few footprints to a file, which the page loads
// only when those footprints come into view. Every drawing is the SVG that
// the picture's canvas drew for that footprint, one fragment per plot layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plot/plot_state.h"
#include "plot/svg_canvas.h"

struct ViewPagePin {
  std::string name;
  double x = 0, y = 0;  // plot inches, y up
};

// One placed footprint: its cell on the sheet and what the page tells of it.
struct ViewPageFootprint {
  std::string label, description;
  uint32_t units = 0;
  uint32_t pinCount = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the cell, plot inches, y up
  double labelX = 0, labelY = 0;          // where its drawn label starts
  double width = 0, height = 0;           // its selection rectangle
  std::vector<ViewPagePin> pins;
};

class ViewPage {
 public:
  // `drawings` is the folder's path, `drawingsFromPage` its name as the
  // page refers to it (beside the page).
  ViewPage(std::string page, std::string drawings, std::string drawingsFromPage);

  // Adds the footprint with its drawing, one SVG fragment per plot layer;
  // a full file of drawings goes to the folder. False when it failed (the
  // message is given).
  bool add(const ViewPageFootprint& footprint, const std::string (&layers)[PLOT_LAYER_COUNT]);
  // The frame and titles of the sheet, drawn always.
  void setSheet(const std::string (&layers)[PLOT_LAYER_COUNT]);
  // Writes the last drawings and then the page, which takes its name only
  // once all of it is on the disk; then the drawings of earlier pages go
  // from the folder. False when it failed (the message is given).
  bool finish(const std::string& title, const SvgCanvas::Window& window);
  // Removes the drawings this page wrote, when it is not finished.
  ~ViewPage();

 private:
  bool writeChunk();
  // The file of drawings `n`: "<run>-<n>.js", so that the files of an
  // earlier page are never overwritten and stay whole until the page that
  // replaces it is in place.
  std::string chunkName(size_t n) const;
  void removeEarlierDrawings();

  std::string page_, drawings_, drawingsFromPage_;
  std::string run_;  // this page's mark on its files of drawings
  bool folderMade_ = false;
  bool finished_ = false;
  std::string chunk_;       // the drawings not yet written
  size_t chunkCount_ = 0;   // files written
  size_t inChunk_ = 0;
  std::string index_;       // the footprints' data, JSON
  std::string names_;       // the list of names, HTML
  std::string sheet_[PLOT_LAYER_COUNT];
  size_t count_ = 0;
};

// `text` as a JSON string (quotes included) that is safe inside an HTML
// script element: decoded to UTF-8 by textToUtf8's rule, with <, >, &,
// U+2028 and U+2029 and every control character written as \u escapes.
std::string jsonText(const std::string& text);
// Appends jsonText(text) to `out`.
void appendJsonText(std::string& out, const std::string& text);
