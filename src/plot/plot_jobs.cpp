#include "plot/plot_jobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "library/parallel.h"
#include "platform/platform.h"
#include "plot/footprint_render.h"
#include "plot/gerber_canvas.h"
#include "plot/gerber_primitives.h"

namespace {

PlotJobSettings g_settings;

constexpr size_t WARM_UP_JOBS = 6;
constexpr uint64_t RUNS_PER_THREAD = 8;

// About how much drawing a footprint makes, in no particular unit, from the
// counts of what it holds alone (looking into each would cost about as much
// as a part of the drawing): its pins with their pads and names, its
// outlines and its texts.
uint64_t drawingCost(const Footprint& footprint) {
  return 16 + 8 * uint64_t(footprint.pins.size()) + 4 * uint64_t(footprint.polylines.size()) +
         8 * uint64_t(footprint.texts.size());
}

// Everything of a layer file that the drawing of the next footprint depends
// on, the positions by their bits (a NaN is then equal to itself).
struct LayerState {
  int dcode = 0;
  uint64_t x = 0;
  uint64_t y = 0;

  bool operator==(const LayerState& other) const {
    return dcode == other.dcode && x == other.x && y == other.y;
  }
};

LayerState stateOf(const LayerFile& file) {
  LayerState state;
  state.dcode = file.currentDcode;
  memcpy(&state.x, &file.currentX, sizeof state.x);
  memcpy(&state.y, &file.currentY, sizeof state.y);
  return state;
}

void setState(LayerFile& file, const LayerState& state) {
  file.currentDcode = state.dcode;
  memcpy(&file.currentX, &state.x, sizeof state.x);
  memcpy(&file.currentY, &state.y, sizeof state.y);
}

// One layer's drawing of a run: its text, and for each footprint of the run
// where its text starts, the state the footprint starts from and how far out
// the drawing from it to the end of the run reaches.
struct RunLayer {
  std::string text;
  std::vector<size_t> offset;
  std::vector<LayerState> before;
  std::vector<int64_t> reachFrom;
  // Whether each footprint drew on the layer at all (see LayerFile::uses).
  std::vector<bool> used;
  LayerState end;
};

struct Run {
  size_t first = 0;
  size_t end = 0;
  bool done = false;  // under the shared mutex
  bool failed = false;
  RunLayer layers[PLOT_LAYER_COUNT];
};

struct Shared {
  const PlotState* plot = nullptr;
  const std::vector<PlotJob>* jobs = nullptr;
  std::vector<uint64_t> cost;  // drawingCost of each job
  bool drawn[PLOT_LAYER_COUNT] = {};
  std::deque<Run> runs;
  std::atomic<size_t> nextRun{0};
  std::atomic<bool> cancelled{false};
  size_t written = 0;  // runs written to the files, under the mutex
  size_t ahead = 0;    // runs drawn ahead of the writing at most
  std::mutex mutex;
  std::condition_variable changed;
  // Texts written out, kept with their room for later runs of the same
  // layer: memory given back and taken again would cost the threads more
  // than the drawing, and the layers' texts differ much in size.
  std::vector<std::string> spare[PLOT_LAYER_COUNT];
};

std::string takeSpare(Shared& shared, int layer) {
  std::lock_guard<std::mutex> hold(shared.mutex);
  std::vector<std::string>& spare = shared.spare[layer];
  if (spare.empty()) return std::string();
  std::string text = std::move(spare.back());
  spare.pop_back();
  return text;
}

void giveSpare(Shared& shared, int layer, std::string& text) {
  text.clear();
  std::lock_guard<std::mutex> hold(shared.mutex);
  shared.spare[layer].push_back(std::move(text));
}

void render(const PlotState& plot, Canvas& canvas, const PlotJob& job) {
  renderFootprint(plot, canvas, *job.footprint, *job.apertures, job.plotCount, job.x, job.y);
}

void drawRun(Shared& shared, Run& run) {
  LayerFile files[PLOT_LAYER_COUNT];
  LayerFile* pointers[PLOT_LAYER_COUNT];
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
    pointers[layer] = &files[layer];
    if (!shared.drawn[layer]) continue;
    run.layers[layer].text = takeSpare(shared, layer);
    files[layer].memory = &run.layers[layer].text;
  }
  GerberCanvas canvas(pointers);
  const std::vector<PlotJob>& jobs = *shared.jobs;
  // The footprints before the run leave the layers, most likely, as the
  // files will be when the run's turn comes (a layer keeps its state through
  // footprints that draw nothing on it); their own drawing is dropped.
  if (run.first > 0) {
    // As few as most likely leave every layer as it will be: the last
    // footprints before the run, back to as much work as the run's own.
    uint64_t runCost = 0;
    for (size_t j = run.first; j < run.end; ++j) runCost += shared.cost[j];
    size_t from = run.first - 1;
    for (uint64_t cost = shared.cost[from]; from > 0 && run.first - from < WARM_UP_JOBS &&
                                            cost + shared.cost[from - 1] <= runCost;) {
      cost += shared.cost[--from];
    }
    for (size_t j = from; j < run.first; ++j) render(*shared.plot, canvas, jobs[j]);
    for (LayerFile& file : files) file.pendingSize = 0;
    for (RunLayer& layer : run.layers) layer.text.clear();
  }
  std::vector<int64_t> reach[PLOT_LAYER_COUNT];
  for (size_t j = run.first; j < run.end; ++j) {
    for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
      LayerFile& file = files[layer];
      RunLayer& drawing = run.layers[layer];
      drawing.offset.push_back(drawing.text.size() + file.pendingSize);
      drawing.before.push_back(stateOf(file));
      file.reach = 0;
    }
    uint64_t uses[PLOT_LAYER_COUNT];
    for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) uses[layer] = files[layer].uses;
    render(*shared.plot, canvas, jobs[j]);
    for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
      reach[layer].push_back(files[layer].reach);
      run.layers[layer].used.push_back(files[layer].uses != uses[layer]);
    }
  }
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
    flushLayer(files[layer]);
    RunLayer& drawing = run.layers[layer];
    drawing.end = stateOf(files[layer]);
    drawing.reachFrom.assign(reach[layer].size(), 0);
    int64_t farthest = 0;
    for (size_t i = reach[layer].size(); i-- > 0;) {
      farthest = std::max(farthest, reach[layer][i]);
      drawing.reachFrom[i] = farthest;
    }
  }
}

void drawRuns(Shared& shared) {
  for (;;) {
    const size_t index = shared.nextRun.fetch_add(1);
    if (index >= shared.runs.size()) return;
    {
      // Not too far ahead of the writing, so that memory holds only so much.
      std::unique_lock<std::mutex> hold(shared.mutex);
      shared.changed.wait(hold, [&] {
        return shared.cancelled.load() || index < shared.written + shared.ahead;
      });
    }
    if (shared.cancelled.load()) return;
    Run& run = shared.runs[index];
    try {
      drawRun(shared, run);
    } catch (...) {
      run.failed = true;
    }
    {
      std::lock_guard<std::mutex> hold(shared.mutex);
      run.done = true;
    }
    shared.changed.notify_all();
  }
}

struct Workers {
  explicit Workers(Shared& shared) : shared(shared) {}
  ~Workers() {
    shared.cancelled = true;
    shared.changed.notify_all();
    for (std::thread& thread : threads) thread.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  Shared& shared;
  std::vector<std::thread> threads;
};

// The footprint drawn on one layer file only.
void renderOnLayer(const PlotState& plot, LayerFile& file, int layer, const PlotJob& job) {
  LayerFile elsewhere[PLOT_LAYER_COUNT];
  LayerFile* pointers[PLOT_LAYER_COUNT];
  for (int l = 0; l < PLOT_LAYER_COUNT; ++l) pointers[l] = l == layer ? &file : &elsewhere[l];
  GerberCanvas canvas(pointers);
  render(plot, canvas, job);
}

// A text to go to a layer file: from `from` to its end. A run's text is
// kept for a later run once written.
struct Piece {
  std::string text;
  size_t from = 0;
  bool keep = false;
};

// Sends the layer files on to the disk as they are written, on a thread of
// its own: the request makes the caller do the work of starting the disk's
// writes, and the writer of the largest file has enough to do.
struct WriteBack {
  platform::WriteBackTarget files[PLOT_LAYER_COUNT];
  bool asked[PLOT_LAYER_COUNT] = {};
  bool closing = false;
  std::mutex mutex;
  std::condition_variable changed;
  std::thread thread;

  void ask(int layer) {
    {
      std::lock_guard<std::mutex> hold(mutex);
      asked[layer] = true;
    }
    changed.notify_one();
  }

  void serve() {
    for (;;) {
      bool now[PLOT_LAYER_COUNT];
      {
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [this] {
          return closing || std::find(std::begin(asked), std::end(asked), true) != std::end(asked);
        });
        if (closing) return;
        std::copy(std::begin(asked), std::end(asked), now);
        std::fill(std::begin(asked), std::end(asked), false);
      }
      for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
        if (now[layer]) platform::startWriteBack(files[layer]);
      }
    }
  }

  // Stops the thread; what it was asked last may go undone, as the files
  // are synced when they are closed.
  void stop() {
    if (!thread.joinable()) return;
    {
      std::lock_guard<std::mutex> hold(mutex);
      closing = true;
    }
    changed.notify_one();
    thread.join();
  }
};

// The writing of one layer file, on a thread of its own while the runs are
// taken: the files are written side by side, and the thread that takes the
// runs only hands their texts over. Only this thread writes to the file
// until it is done.
struct LayerWriter {
  int layer = 0;
  FILE* file = nullptr;
  bool failed = false;  // a write fell short: the file is incomplete
  size_t unsent = 0;    // bytes written since the disk was last asked to take them
  WriteBack* writeBack = nullptr;
  std::deque<Piece> queue;
  bool closing = false;
  std::mutex mutex;
  std::condition_variable changed;
  std::thread thread;
};

constexpr size_t MOST_PIECES_QUEUED = 8;
// A large file is sent on to the disk as it is written, so that the sync at
// its close has only the last of it to wait for.
constexpr size_t WRITE_BACK_BYTES = size_t(8) << 20;

void writePiece(LayerWriter& writer, Shared& shared, Piece& piece) {
  const size_t length = piece.text.size() - std::min(piece.from, piece.text.size());
  if (!writer.failed && length > 0 &&
      fwrite(piece.text.data() + piece.from, 1, length, writer.file) != length) {
    writer.failed = true;
  }
  writer.unsent += length;
  if (writer.unsent >= WRITE_BACK_BYTES && writer.writeBack) {
    writer.unsent = 0;
    writer.writeBack->ask(writer.layer);
  }
  if (piece.keep) giveSpare(shared, writer.layer, piece.text);
}

void writePieces(LayerWriter& writer, Shared& shared) {
  for (;;) {
    Piece piece;
    {
      std::unique_lock<std::mutex> hold(writer.mutex);
      writer.changed.wait(hold, [&writer] { return writer.closing || !writer.queue.empty(); });
      if (writer.queue.empty()) return;
      piece = std::move(writer.queue.front());
      writer.queue.pop_front();
    }
    writer.changed.notify_all();
    writePiece(writer, shared, piece);
  }
}

void hand(LayerWriter& writer, Shared& shared, Piece piece) {
  if (!writer.thread.joinable()) {
    writePiece(writer, shared, piece);
    return;
  }
  {
    std::unique_lock<std::mutex> hold(writer.mutex);
    writer.changed.wait(hold, [&writer] { return writer.queue.size() < MOST_PIECES_QUEUED; });
    writer.queue.push_back(std::move(piece));
  }
  writer.changed.notify_all();
}

struct Writers {
  LayerWriter layers[PLOT_LAYER_COUNT];
  WriteBack writeBack;
  ~Writers() {
    for (LayerWriter& writer : layers) {
      if (!writer.thread.joinable()) continue;
      {
        std::lock_guard<std::mutex> hold(writer.mutex);
        writer.closing = true;
      }
      writer.changed.notify_all();
      writer.thread.join();
    }
    writeBack.stop();
  }
};

void writeRun(const PlotState& plot, LayerFile (&files)[PLOT_LAYER_COUNT], Shared& shared,
              Writers& writers, Run& run) {
  const std::vector<PlotJob>& jobs = *shared.jobs;
  const size_t count = run.end - run.first;
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
    if (!shared.drawn[layer]) continue;
    LayerFile& file = files[layer];
    RunLayer& drawing = run.layers[layer];
    // The footprints before the one the run's drawing can be taken from are
    // drawn again, from the state the file is in.
    Piece again;
    LayerFile redrawn;
    redrawn.memory = &again.text;
    setState(redrawn, stateOf(file));
    size_t i = 0;
    for (; i < count && (run.failed || !(drawing.before[i] == stateOf(redrawn))); ++i) {
      // A footprint that did not draw on the layer from the state it had
      // there does not from this one either.
      if (!run.failed && !drawing.used[i]) continue;
      renderOnLayer(plot, redrawn, layer, jobs[run.first + i]);
    }
    flushLayer(redrawn);
    file.reach = std::max(file.reach, redrawn.reach);
    setState(file, stateOf(redrawn));
    hand(writers.layers[layer], shared, std::move(again));
    if (i < count) {
      setState(file, drawing.end);
      file.reach = std::max(file.reach, drawing.reachFrom[i]);
      Piece taken;
      taken.text = std::move(drawing.text);
      taken.from = drawing.offset[i];
      taken.keep = true;
      hand(writers.layers[layer], shared, std::move(taken));
    } else {
      giveSpare(shared, layer, drawing.text);
    }
  }
}

}  // namespace

PlotJobSettings setPlotJobSettings(const PlotJobSettings& settings) {
  PlotJobSettings previous = g_settings;
  g_settings = settings;
  return previous;
}

unsigned threadsForEach(size_t count) {
  return threadsForIndexes(count, g_settings.threads, g_settings.fromJobs);
}

void forEachInParallel(size_t count, const std::function<void(size_t)>& work) {
  forEachIndex(count, work, g_settings.threads, g_settings.fromJobs);
}

void renderPlotJobs(const PlotState& plot, LayerFile (&files)[PLOT_LAYER_COUNT],
                    const std::vector<PlotJob>& jobs) {
  const PlotJobSettings settings = g_settings;
  unsigned threads = settings.threads != 0 ? settings.threads : platform::processorCount();
  bool anyDrawn = false;
  for (const LayerFile& file : files) anyDrawn = anyDrawn || file.file;
  if (jobs.size() < settings.fromJobs || threads < 2 || !anyDrawn) {
    GerberCanvas canvas(files);
    for (const PlotJob& job : jobs) render(plot, canvas, job);
    return;
  }
  Shared shared;
  shared.plot = &plot;
  shared.jobs = &jobs;
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) shared.drawn[layer] = files[layer].file != nullptr;
  // Runs of about the same work, enough for every thread to have a few: a
  // library's footprints differ a hundredfold in what they draw, and a run
  // of the largest would keep the files waiting while the others are done.
  shared.cost.reserve(jobs.size());
  uint64_t totalCost = 0;
  for (const PlotJob& job : jobs) {
    shared.cost.push_back(drawingCost(*job.footprint));
    totalCost += shared.cost.back();
  }
  const uint64_t runCost = totalCost / (uint64_t(threads) * RUNS_PER_THREAD) + 1;
  const size_t mostPerRun = std::max<size_t>(1, settings.mostJobsPerRun);
  for (size_t first = 0; first < jobs.size();) {
    Run& run = shared.runs.emplace_back();
    run.first = first;
    uint64_t cost = 0;
    size_t end = first;
    while (end < jobs.size() && end - first < mostPerRun && cost < runCost) {
      cost += shared.cost[end++];
    }
    run.end = end;
    first = end;
  }
  threads = static_cast<unsigned>(std::min<size_t>(threads, shared.runs.size()));
  shared.ahead = size_t(threads) + 2;
  Workers workers(shared);
  try {
    for (unsigned t = 0; t < threads; ++t) workers.threads.emplace_back(drawRuns, std::ref(shared));
  } catch (const std::system_error&) {
  }
  if (workers.threads.empty()) {
    GerberCanvas canvas(files);
    for (const PlotJob& job : jobs) render(plot, canvas, job);
    return;
  }
  // The files are written by their writers alone until the runs are all in.
  {
    Writers writers;
    for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
      if (!shared.drawn[layer]) continue;
      LayerWriter& writer = writers.layers[layer];
      writer.layer = layer;
      flushLayer(files[layer]);
      writer.file = files[layer].file.get();
      writer.failed = files[layer].writeFailed;
      writer.writeBack = &writers.writeBack;
      writers.writeBack.files[layer] = platform::writeBackTarget(writer.file);
      try {
        writer.thread = std::thread(writePieces, std::ref(writer), std::ref(shared));
      } catch (const std::system_error&) {
      }
    }
    try {
      writers.writeBack.thread = std::thread(&WriteBack::serve, &writers.writeBack);
    } catch (const std::system_error&) {
    }
    for (size_t index = 0; index < shared.runs.size(); ++index) {
      Run& run = shared.runs[index];
      {
        std::unique_lock<std::mutex> hold(shared.mutex);
        shared.changed.wait(hold, [&run] { return run.done; });
      }
      writeRun(plot, files, shared, writers, run);
      run = Run();
      {
        std::lock_guard<std::mutex> hold(shared.mutex);
        shared.written = index + 1;
      }
      shared.changed.notify_all();
    }
    // The writers finish the queued texts as they go.
    for (LayerWriter& writer : writers.layers) {
      if (!writer.thread.joinable()) continue;
      {
        std::lock_guard<std::mutex> hold(writer.mutex);
        writer.closing = true;
      }
      writer.changed.notify_all();
      writer.thread.join();
    }
    writers.writeBack.stop();
    for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
      if (shared.drawn[layer] && writers.layers[layer].failed) files[layer].writeFailed = true;
    }
  }
}
