// Drawing the footprints of a plot on several threads. The footprints are
// placed first, in turn; then runs of them are drawn ahead, each run into
// memory of its own on a thread, starting from the apertures and positions
// that drawing the few footprints before the run leaves the layers in. The
// runs are taken in order: a layer's drawing is used from the first
// footprint of the run that starts from the same aperture and position as
// the file is in; any footprint before that is drawn again on that layer
// alone, in its turn (unless it drew nothing at all on that layer, which then
// it does from any state). A footprint's drawing depends on nothing but these, so
// every file comes out as drawing the footprints one after another makes it.
// Each layer file is written by a thread of its own meanwhile.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "library/footprint.h"
#include "plot/plot_state.h"

// A footprint placed on the sheet, to be drawn there.
struct PlotJob {
  const Footprint* footprint;
  const FootprintApertures* apertures;
  int plotCount;
  double x, y;
};

struct PlotJobSettings {
  size_t fromJobs = 64;        // fewer footprints are drawn on one thread
  size_t mostJobsPerRun = 64;  // footprints drawn ahead at a time, at most
  unsigned threads = 0;        // threads at most; 0: the processors the process may use
};

// For tests: the settings every later plot uses. Returns the ones replaced.
PlotJobSettings setPlotJobSettings(const PlotJobSettings& settings);

// Calls `work` with every index below `count`, on several threads when the
// count and the settings call for them, each index once and in no
// particular order; returns when all are done. The first exception `work`
// throws is thrown again here, once every thread has stopped.
void forEachInParallel(size_t count, const std::function<void(size_t)>& work);
// How many threads forEachInParallel takes for `count` indexes (1: only the
// calling one).
unsigned threadsForEach(size_t count);

// Draws the jobs in order on the layer files, as renderFootprint of each in
// turn on a GerberCanvas of those files does.
void renderPlotJobs(const PlotState& plot, LayerFile (&files)[PLOT_LAYER_COUNT],
                    const std::vector<PlotJob>& jobs);
