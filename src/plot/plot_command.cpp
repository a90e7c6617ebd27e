#include "plot/plot_command.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <new>
#include <system_error>
#include <thread>

#include "library/console.h"
#include "library/name_match.h"
#include "library/text_encoding.h"
#include "platform/ascii.h"
#include "plot/aperture_table.h"
#include "plot/footprint_render.h"
#include "plot/gerber_canvas.h"
#include "plot/gerber_header.h"
#include "plot/gerber_primitives.h"
#include "plot/plot_jobs.h"
#include "plot/svg_canvas.h"
#include "plot/view_page.h"

namespace {

constexpr unsigned MIN_THREADS_TO_COLLECT_APART = 4;

// Where a footprint was placed: its index in the library, the lower left
// corner of its cell and the cell's width.
struct PlacedCell {
  size_t footprint;
  double x, y, width;
};

// The label below a cell, down to its last stroke.
constexpr double CELL_LABEL_DEPTH = 0.07;

// Reads the switches in front of the first pattern; returns the index of the
// first pattern, or words.size() + 1 when the help text ended the command.
size_t readSwitches(PlotState& plot, const Words& words) {
  size_t next = 0;
  for (; next < words.size() && !words[next].empty() && words[next][0] == '/'; ++next) {
    const std::string& word = words[next];
    char key = asciiUpper(word.size() > 1 ? word[1] : 0);
    if (key == '?' || key == 'H') {
      out("\n Plot [switches] pname [pname] [pname] ...\n\n   switches:\n"
          "     /D        Allow duplicate plots\n     /H or /?  Help\n"
          "     /Wn.nnn   Set plot Width to n.nnn inches (default = 8.0)\n");
      return words.size() + 1;
    }
    if (key == 'D') {
      plot.allowDuplicatePlots = true;
      out("    Duplicate plots enabled\n");
    } else if (key == 'W') {
      double width = 0;
      // An infinite width would lay every footprint in one row at
      // coordinates no file can carry; it is ignored like a missing number.
      if (sscanf(word.c_str() + 2, "%lf", &width) == 1 && width > 0 && std::isfinite(width)) {
        plot.plotWidth = width - PLOT_MARGIN;
        out("    Width = %1.3lf In\n", width);
      }
    } else {
      out("    %s ignored\n", word.c_str());
    }
  }
  return next;
}

void resetPlotCounts(PlotState& plot, const Library& library) {
  plot.plotCounts.assign(library.count(), 0);
}

// A layer can select D-codes 10 to 999 only; a plot that needs more in any
// layer could not draw with them, so it is refused before a file is made.
bool aperturesFit(const PlotState& plot) {
  bool fit = true;
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
    int count = static_cast<int>(plot.apertureLists[layer].entries.size());
    if (count > MAX_LAYER_APERTURES) {
      out("\n  Too many apertures in layer %s (%d, at most %d), plot refused\n",
          plotLayerName(layer), count, MAX_LAYER_APERTURES);
      fit = false;
    }
  }
  return fit;
}

// Called with each footprint's cell just after it was drawn, and the copies
// of it placed before; false stops the drawing.
using PlacedSink = std::function<bool(const PlacedCell&, int)>;

// Places and draws the selection; `report` prints a line per footprint.
// `placed`, when given, is told of each placed footprint. Returns how many
// footprints were placed, or -1 when `placed` stopped the drawing.
int plotSelection(PlotState& plot, Canvas& canvas, const Library& library, const Words& words,
                  size_t firstPattern, bool report, const PlacedSink& placed = nullptr,
                  std::vector<PlotJob>* jobs = nullptr) {
  int placedCount = 0;
  for (size_t p = firstPattern; p < words.size(); ++p) {
    for (size_t i = 0; i < library.footprints.size(); ++i) {
      const Footprint& footprint = *library.footprints[i];
      if (!matchName(footprint.name, words[p])) continue;
      const char* name = footprint.name.c_str();
      int& plotCount = plot.plotCounts[i];
      if (footprint.errorCount != 0) {
        if (report) out("  %-20s -- has data errors, skipped --\n", name);
      } else if (!plot.sizesValid[i]) {
        if (report) {
          out("  %-20s -- invalid %s, skipped --\n", name, invalidPlotSize(footprint).c_str());
        }
      } else if (plotCount > 0 && !plot.allowDuplicatePlots) {
        if (report) out("  %-20s -- dup skipped --\n", name);
      } else {
        if (jobs) {
          // Placed now, drawn with the others afterwards.
          PlotJob job{&footprint, &plot.footprintApertures[i], plotCount, 0, 0};
          placeFootprint(plot, footprint, plotCount, job.x, job.y);
          jobs->push_back(job);
        } else {
          plotFootprint(plot, canvas, footprint, plot.footprintApertures[i], plotCount);
        }
        if (placed) {
          // The cursor has moved past the cell just drawn.
          const double width = cellWidth(footprint, plotCount);
          if (!placed({i, plot.layout.cursorX - width - CELL_GAP, plot.layout.cursorY, width},
                      plotCount)) {
            return -1;
          }
        }
        ++plotCount;
        ++placedCount;
        if (report && plotCount == 1) {
          out("  %-20s plotted\n", name);
        } else if (report) {
          out("  %-20s plotted (%d)\n", name, plotCount);
        }
      }
    }
  }
  return placedCount;
}

// A plot with nothing to draw names the footprints it left out for their
// sizes, as the drawing pass would have: otherwise "Nothing to plot" would
// not say why. (Those with data errors are passed over without a word, as
// a plot of nothing always has.)
void reportInvalidSizes(const Library& library, const Words& words, size_t firstPattern) {
  bool any = false;
  for (size_t p = firstPattern; p < words.size(); ++p) {
    for (const auto& footprint : library.footprints) {
      if (footprint->errorCount != 0 || !matchName(footprint->name, words[p])) continue;
      const std::string invalid = invalidPlotSize(*footprint);
      if (invalid.empty()) continue;
      if (!any) out("\n");
      any = true;
      out("  %-20s -- invalid %s, skipped --\n", footprint->name.c_str(), invalid.c_str());
    }
  }
}

void startPlacing(PlotState& plot, const Library& library) {
  resetLayoutForPlacing(plot.layout);
  resetPlotCounts(plot, library);
}

// The farthest coordinate written in any layer, the sheet frame included.
int64_t farthestReach(const LayerFile (&files)[PLOT_LAYER_COUNT]) {
  int64_t reach = 0;
  for (const LayerFile& layerFile : files) reach = std::max(reach, layerFile.reach);
  return reach;
}

// The integer digits of the coordinate format, found by drawing the whole
// plot once without files on the layers that have apertures. The layer files
// are left alone.
int integerDigitsNeeded(PlotState& plot, const Library& library, const Words& words,
                        size_t firstPattern) {
  LayerFile measured[PLOT_LAYER_COUNT];
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
    measured[layer].measuring = !plot.apertureLists[layer].entries.empty();
  }
  startPlacing(plot, library);
  GerberCanvas measure(measured);
  plotSelection(plot, measure, library, words, firstPattern, false);
  drawSheetFrame(plot, measure);
  return integerDigitsFor(farthestReach(measured));
}

// Whether every open layer file can go back to its header (a pipe or a
// terminal cannot).
bool layerFilesRewritable(const PlotState& plot) {
  for (const LayerFile& layerFile : plot.layerFiles) {
    if (layerFile.file && ftell(layerFile.file.get()) < 0) return false;
  }
  return true;
}

// The coordinate format must hold the farthest coordinate the plot writes,
// which only the drawing shows. The headers get the fewest integer digits
// and each file's format is written again as it is closed. A plot that will
// not be drawn (a layer file could not be created), or whose files cannot be
// rewritten, is drawn once without files first to find it.
void settleCoordinateFormat(PlotState& plot, const LayerFilesMade& files,
                            const Library& library, const Words& words, size_t firstPattern) {
  plot.coordinateIntegerDigits = integerDigitsFor(0);
  plot.formatSettledAtClose = files.failed == 0 && layerFilesRewritable(plot);
  if (files.created == 0 || plot.formatSettledAtClose) return;
  try {
    plot.coordinateIntegerDigits = integerDigitsNeeded(plot, library, words, firstPattern);
  } catch (const std::bad_alloc&) {
    // Nothing is written in the files yet: they go as if never made.
    for (LayerFile& layerFile : plot.layerFiles) layerFile = LayerFile();
    throw;
  }
}

// Reads the switches, collects the apertures and measures the rows of the
// selection, as every output of a plot needs them. Returns the index of the
// first pattern, or words.size() + 1 when the help text ended the command.
size_t preparePlot(PlotState& plot, Session& session, const Words& words) {
  plot.plotMaskText = buildPlotMaskText(words);
  plot.plotWidth = DEFAULT_PLOT_WIDTH;
  plot.allowDuplicatePlots = false;
  plot.libraryFileName = session.libraryFileName;
  plot.libraryDirectory = session.libraryDirectory;
  plot.font = &strokeFont();

  size_t firstPattern = readSwitches(plot, words);
  if (firstPattern > words.size()) return firstPattern;

  const Library& library = session.openLibrary;
  plot.layout = SheetLayout();
  resetPlotCounts(plot, library);
  plot.footprintApertures.assign(library.count(), FootprintApertures());
  const size_t count = library.footprints.size();
  // Which footprints each pattern names; those without data errors are
  // checked and their apertures collected side by side, then registered in
  // the order of the selection, as one after another would.
  std::vector<std::vector<char>> named(words.size() - firstPattern);
  std::vector<size_t> candidates;
  std::vector<char> candidate(count, 0);
  for (size_t p = firstPattern; p < words.size(); ++p) {
    std::vector<char>& matches = named[p - firstPattern];
    matches.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
      const Footprint& footprint = *library.footprints[i];
      if (footprint.errorCount != 0 || !matchName(footprint.name, words[p])) continue;
      matches[i] = 1;
      if (!candidate[i]) candidates.push_back(i);
      candidate[i] = 1;
    }
  }
  plot.sizesValid.assign(count, 0);
  // Collecting apart and registering afterwards is about twice the work of
  // collecting in turn: it pays on several processors only.
  const bool apart = threadsForEach(candidates.size()) >= MIN_THREADS_TO_COLLECT_APART;
  std::vector<CollectedApertures> collected(apart ? candidates.size() : 0);
  forEachInParallel(candidates.size(), [&](size_t c) {
    const Footprint& footprint = *library.footprints[candidates[c]];
    if (!invalidPlotSize(footprint).empty()) return;
    plot.sizesValid[candidates[c]] = 1;
    if (apart) collected[c] = collectAperturesApart(footprint);
  });
  std::vector<size_t> collectedIndex(count, 0);
  for (size_t c = 0; c < candidates.size(); ++c) collectedIndex[candidates[c]] = c;
  std::vector<char> registered(count, 0);
  for (size_t p = firstPattern; p < words.size(); ++p) {
    const std::vector<char>& matches = named[p - firstPattern];
    for (size_t i = 0; i < count; ++i) {
      if (!matches[i] || !plot.sizesValid[i]) continue;
      const Footprint& footprint = *library.footprints[i];
      // Registering a footprint again adds nothing and gives the same codes.
      if (!registered[i] && apart) {
        CollectedApertures& own = collected[collectedIndex[i]];
        plot.footprintApertures[i] = mergeCollectedApertures(plot, own);
        own = CollectedApertures();
      } else if (!registered[i]) {
        plot.footprintApertures[i] = collectFootprintApertures(plot, footprint);
      }
      registered[i] = 1;
      measureFootprint(plot, footprint, plot.plotCounts[i]);
      ++plot.plotCounts[i];
    }
  }
  for (ApertureList& list : plot.apertureLists) sortApertureList(list);
  return firstPattern;
}

bool nothingToPlot(const PlotState& plot) {
  for (const ApertureList& list : plot.apertureLists) {
    if (!list.entries.empty()) return false;
  }
  return true;
}

// No layer file may replace the library or a file the session reads.
bool layerFilesAllowed(const PlotState& plot, const Session& session) {
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
    if (plot.apertureLists[layer].entries.empty()) continue;
    if (refuseHeldFile(session, layerFilePath(plot, layer))) return false;
  }
  return true;
}

void runPlot(PlotState& plot, Session& session, const Words& words) {
  const size_t firstPattern = preparePlot(plot, session, words);
  if (firstPattern > words.size()) return;
  const Library& library = session.openLibrary;
  if (aperturesFit(plot) && layerFilesAllowed(plot, session)) {
    const LayerFilesMade files = openLayerFiles(plot);
    settleCoordinateFormat(plot, files, library, words, firstPattern);
    writeLayerHeaders(plot);
    startPlacing(plot, library);
    if (files.created == 0 && files.failed == 0) {
      reportInvalidSizes(library, words, firstPattern);
      out("\n  Nothing to plot...");
    } else if (files.failed > 0) {
      out("Plot aborted\n");
    } else {
      out("\n");
      GerberCanvas gerber(plot.layerFiles);
      std::vector<PlotJob> jobs;
      plotSelection(plot, gerber, library, words, firstPattern, true, nullptr, &jobs);
      renderPlotJobs(plot, plot.layerFiles, jobs);
      drawSheetFrame(plot, gerber);
    }
    closeLayerFiles(plot);
  }
  for (ApertureList& list : plot.apertureLists) clearApertureList(list);
}

// The hover title of a footprint in the picture: its label, its
// description and its pins.
std::string cellTitle(const Footprint& footprint, int plotCount) {
  // Each text is decoded by itself, so a name and a description stored in
  // different encodings both read right.
  std::string title = textToUtf8(footprintLabel(footprint, plotCount));
  if (!footprint.description.empty()) title += " - " + textToUtf8(footprint.description);
  const uint32_t pins = footprint.pinCount();
  title += ", " + std::to_string(pins) + (pins == 1 ? " pin" : " pins");
  return title;
}

// Writes the picture into its file, which takes the name only when all of it
// was written.
bool writeViewFile(SvgCanvas& svg, const std::string& path, const std::string& title) {
  platform::ReplacingFile output(path);
  platform::File file = output.takeStream();
  if (!file) {
    out("\nUnable to create %s !\n", path.c_str());
    return false;
  }
  bool written = svg.write(file.get(), title);
  if (!written) {
    output.abandon();
    file.reset();
  } else {
    written = output.finish(file) && output.putInPlace();
  }
  if (!written) out("\nUnable to write %s, no picture made !\n", path.c_str());
  return written;
}

// What the page tells of a placed footprint, its drawn label's place and
// its pins on the sheet.
ViewPageFootprint pageFootprint(const Footprint& footprint, const PlacedCell& cell, int plotCount) {
  ViewPageFootprint fp;
  fp.label = footprintLabel(footprint, plotCount);
  fp.description = footprint.description;
  fp.units = footprint.units;
  fp.pinCount = footprint.pinCount();
  fp.width = footprint.selRect[2] - footprint.selRect[0];
  fp.height = footprint.selRect[3] - footprint.selRect[1];
  fp.x1 = cell.x;
  fp.y1 = cell.y - CELL_LABEL_DEPTH;
  fp.x2 = cell.x + cell.width;
  fp.y2 = cell.y + fp.height;
  fp.labelX = cell.x;
  fp.labelY = cell.y - 0.012;  // the top of the drawn label
  const double dx = cell.x - footprint.selRect[0], dy = cell.y - footprint.selRect[1];
  fp.pins.reserve(footprint.pins.size());
  for (const Pin& pin : footprint.pins) fp.pins.push_back({pin.name, pin.x + dx, pin.y + dy});
  return fp;
}

void takeRecent(SvgCanvas& svg, std::string (&layers)[PLOT_LAYER_COUNT]) {
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
    layers[layer] = static_cast<SvgLayer&>(svg.layer(layer)).takeRecent();
  }
}

// View draws the sheet once: each footprint's drawing goes to the page's
// files as it is drawn, and the whole of it into the picture.
void runView(PlotState& plot, Session& session, const Words& words) {
  const size_t firstPattern = preparePlot(plot, session, words);
  if (firstPattern > words.size()) return;
  const Library& library = session.openLibrary;
  if (!aperturesFit(plot)) return;
  if (nothingToPlot(plot)) {
    reportInvalidSizes(library, words, firstPattern);
    out("\n  Nothing to plot...");
    return;
  }
  const ViewOutputPaths paths = viewOutputPaths(plot);
  if (refuseHeldFile(session, paths.picture) || refuseHeldFile(session, paths.page)) return;
  startPlacing(plot, library);
  out("\n");
  SvgCanvas svg;
  svg.keepRecent();
  ViewPage page(paths.page, paths.drawings, paths.drawingsFromPage);
  bool pageWritten = true;
  std::string layers[PLOT_LAYER_COUNT];
  auto placed = [&](const PlacedCell& cell, int plotCount) {
    const Footprint& footprint = *library.footprints[cell.footprint];
    const ViewPageFootprint fp = pageFootprint(footprint, cell, plotCount);
    svg.addCell({fp.x1, fp.y1, fp.x2, fp.y2, cellTitle(footprint, plotCount)});
    takeRecent(svg, layers);
    // Once the page has failed the picture is still drawn.
    if (pageWritten) pageWritten = page.add(fp, layers);
    return true;
  };
  const int drawn = plotSelection(plot, svg, library, words, firstPattern, true, placed);
  drawSheetFrame(plot, svg);
  takeRecent(svg, layers);
  page.setSheet(layers);
  const std::string title = "Library: " + plot.libraryFileName;
  if (writeViewFile(svg, paths.picture, title)) {
    out("  %s written, %d footprint%s drawn\n", paths.picture.c_str(), drawn,
        drawn == 1 ? "" : "s");
  }
  if (pageWritten && page.finish(title, svg.window())) {
    out("  %s written, the page to browse them (its drawings in %s)\n", paths.page.c_str(),
        paths.drawings.c_str());
  }
}

// Both commands give up a plot the memory does not hold; what was written
// is still closed.
template <typename Run>
void runGuarded(PlotState& plot, Session& session, const Words& words, Run run) {
  try {
    run(plot, session, words);
  } catch (const std::bad_alloc&) {
    out("\n  Out of memory, plot abandoned\n");
    closeLayerFiles(plot);
  }
}

}  // namespace

std::string buildPlotMaskText(const Words& words) {
  std::string text = "Plot Mask = ";
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += ", ";
    text += words[i];
    if (text.size() > MAX_MASK_TEXT_LENGTH) break;
  }
  std::string limited;
  setLimited(limited, text, MAX_MASK_TEXT_LENGTH);
  return limited;
}

void plotCommand(Session& session, const Words& words) {
  PlotState plot;
  runGuarded(plot, session, words, runPlot);
}

void viewCommand(Session& session, const Words& words) {
  PlotState plot;
  runGuarded(plot, session, words, runView);
}

namespace {

Words patternWords(Words& words) {
  const std::string& last = words.back();
  if (words.size() == 1 || (!last.empty() && last[0] == '/')) words.push_back("*");
  return Words(words.begin() + 1, words.end());
}

}  // namespace

void plotCommandLine(Session& session, Words& words) { plotCommand(session, patternWords(words)); }

void viewCommandLine(Session& session, Words& words) { viewCommand(session, patternWords(words)); }

void closeLayerFiles(PlotState& plot) {
  // The layers are one plot: each goes in place only when all of them were
  // written whole, so that no layer file of a failed plot looks like a
  // good one.
  bool allWritten = true;
  const int integerDigits = integerDigitsFor(farthestReach(plot.layerFiles));
  bool opened[PLOT_LAYER_COUNT] = {};
  bool written[PLOT_LAYER_COUNT] = {};
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
    LayerFile& layerFile = plot.layerFiles[layer];
    if (!layerFile.file) continue;
    opened[layer] = true;
    writeLayerText(layerFile, "M02*\n", 5);
    // The drawing does not look at each write; a file that lost any of them
    // (a full disk, say) is incomplete.
    written[layer] = flushLayer(layerFile);
    FILE* file = layerFile.file.get();
    // Every layer file holds the same format, the one the whole plot needs.
    if (written[layer] && plot.formatSettledAtClose &&
        integerDigits != plot.coordinateIntegerDigits) {
      written[layer] = rewriteCoordinateFormat(file, layerFile.formatOffset, integerDigits);
    }
    if (!layerFile.output) {
      written[layer] = fflush(file) == 0 && ferror(file) == 0 && written[layer];
      written[layer] = platform::closeFile(layerFile.file) && written[layer];
    }
  }
  // Each file is put on the disk on a thread of its own: the disk takes
  // them side by side, and the largest would otherwise wait for the rest.
  std::vector<std::thread> finishing;
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
    LayerFile& layerFile = plot.layerFiles[layer];
    if (!layerFile.file || !layerFile.output) continue;
    auto finish = [&layerFile, &written, layer] {
      written[layer] = layerFile.output->finish(layerFile.file) && written[layer];
    };
    try {
      finishing.emplace_back(finish);
    } catch (const std::system_error&) {
      finish();
    }
  }
  for (std::thread& thread : finishing) thread.join();
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
    LayerFile& layerFile = plot.layerFiles[layer];
    layerFile.file.reset();
    if (!opened[layer]) continue;
    if (!written[layer]) {
      out("\nUnable to write %s !\n", layerFilePath(plot, layer).c_str());
      allWritten = false;
    }
  }
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
    std::unique_ptr<platform::ReplacingFile> output = std::move(plot.layerFiles[layer].output);
    if (!output || !allWritten) continue;
    if (!output->putInPlace()) {
      out("\nUnable to write %s !\n", layerFilePath(plot, layer).c_str());
    }
  }
}
