#include "library/read_ahead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "library/fatal.h"
#include "library/reader.h"
#include "platform/platform.h"

namespace {

ReadAheadSettings g_settings;

constexpr uint64_t MAX_HEAP_PER_THREAD = 48u << 20;
// The window of a thread's reading: smaller than a whole file's, as there is
// one for each thread.
constexpr size_t PART_BLOCK = 64 * 1024;
// More threads gain nothing on a file's reading, and each takes a pad pool.
constexpr unsigned MAX_READ_THREADS = 64;

// What a fatal stop does on a thread reading ahead: it leaves the part, which
// is then read again in its turn, where the stop is made as it would be.
struct ReadAheadStopped {};

[[noreturn]] void stopReadingAhead(int, const char*) { throw ReadAheadStopped{}; }

// One part of the file: the footprints whose name lines start from `from`
// up to `to`, as read from the first line that begins at `from` or later.
struct Part {
  uint64_t from = 0;
  uint64_t to = NO_FOOTPRINT;
  bool done = false;  // under the shared mutex

  bool failed = false;  // not read to its end: read again in its turn
  Library library;
  std::vector<HeldMessage> messages;
  std::vector<LibInfo> libInfo;
  std::vector<FootprintStart> starts;
  // The first name line found (the first footprint's, or the one that ended
  // the part before any was read), and where the reading handed over.
  uint64_t firstFound = NO_FOOTPRINT;
  unsigned firstFoundLine = 0;
  uint64_t next = NO_FOOTPRINT;
  unsigned nextLine = 0;
  FatalCode stopCode = FATAL_NONE;
  unsigned stopLine = 0;
  size_t lastIndex = 0;
  bool readFailed = false;
  bool unitsRead = false;
  bool readBeforeUnits = false;
  bool renamed = false;
  double startFactor = NM_TO_INCH;
  double endFactor = NM_TO_INCH;
};

struct Shared {
  FILE* original = nullptr;  // the stream the load reads, which every thread opens again
  std::string path;
  size_t heapPerThread = 0;
  std::deque<Part> parts;
  std::atomic<size_t> nextPart{0};
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::condition_variable partDone;
  // Set once every thread is made: a thread made while others already
  // fault in their pages waits long for its own mappings.
  bool started = false;
  std::condition_variable start;
};

// The offset of the first line that begins at `from` or later, or
// NO_FOOTPRINT when none does.
uint64_t firstLineStart(FILE* stream, uint64_t from) {
  if (from == 0) return 0;
  if (!platform::seekTo(stream, from - 1)) return NO_FOOTPRINT;
  char block[4096];
  uint64_t at = from - 1;
  for (;;) {
    size_t got = fread(block, 1, sizeof block, stream);
    if (got == 0) return NO_FOOTPRINT;
    if (const void* lineFeed = memchr(block, '\n', got)) {
      return at + static_cast<uint64_t>(static_cast<const char*>(lineFeed) - block) + 1;
    }
    at += got;
  }
}

void readPart(Part& part, FILE* stream, LineReader& reader, const std::string& path) {
  LoadState local;
  local.reader = std::move(reader);
  local.loadFileName = path;
  local.held = &part.messages;
  local.unitFactor = part.startFactor;
  const uint64_t start = firstLineStart(stream, part.from);
  if (start != NO_FOOTPRINT) {
    if (!loadLinesAt(local.reader, stream, start, 0)) {
      part.failed = true;
    } else {
      part.next = readFootprints(local, part.library, part.to, &part.starts);
      part.nextLine = local.reader.lineNumber;
    }
  }
  if (part.starts.empty()) {
    part.firstFound = part.next;
    part.firstFoundLine = part.nextLine;
  } else {
    part.firstFound = part.starts.front().offset;
    part.firstFoundLine = part.starts.front().lineNumber;
  }
  part.libInfo = std::move(local.libInfoTable);
  part.stopCode = local.stopCode;
  part.stopLine = local.reader.lineNumber;
  part.lastIndex = local.currentIndex;
  part.readFailed = local.reader.readFailed;
  part.unitsRead = local.unitsRead;
  part.readBeforeUnits = local.readBeforeUnits;
  part.renamed = local.renamed;
  part.endFactor = local.unitFactor;
  reader = std::move(local.reader);
}

void readParts(Shared& shared) {
  PadPoolLease lease;
  platform::reserveThreadHeap(shared.heapPerThread);
  FatalHandler previous = setThreadFatalHandler(stopReadingAhead);
  {
    std::unique_lock<std::mutex> hold(shared.mutex);
    shared.start.wait(hold, [&shared] { return shared.started; });
  }
  platform::File stream = platform::reopenForReading(shared.original, shared.path);
  LineReader reader;
  reader.blockSize = PART_BLOCK;
  for (;;) {
    if (shared.cancelled.load()) break;
    const size_t index = shared.nextPart.fetch_add(1);
    if (index >= shared.parts.size()) break;
    Part& part = shared.parts[index];
    if (!stream) {
      part.failed = true;
    } else {
      try {
        readPart(part, stream.get(), reader, shared.path);
      } catch (...) {
        part.failed = true;
        reader = LineReader();
        reader.blockSize = PART_BLOCK;
      }
    }
    {
      std::lock_guard<std::mutex> hold(shared.mutex);
      part.done = true;
    }
    shared.partDone.notify_all();
  }
  setThreadFatalHandler(previous);
}

// The threads, told to stop and waited for however the reading ends (a
// fatal stop may leave it by an exception), before the parts go.
struct Workers {
  explicit Workers(Shared& shared) : shared(shared) {}
  ~Workers() {
    shared.cancelled = true;
    begin();
    for (std::thread& thread : threads) thread.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void begin() {
    {
      std::lock_guard<std::mutex> hold(shared.mutex);
      shared.started = true;
    }
    shared.start.notify_all();
  }

  Shared& shared;
  std::vector<std::thread> threads;
};

// Whether the part can be taken as read after what the load holds so far.
bool takesOver(const LoadState& load, const Library& library, const Part& part, bool atStart,
               uint64_t handoff) {
  if (part.failed) return false;
  if (!atStart && part.firstFound != handoff) return false;
  if (part.readBeforeUnits && part.startFactor != load.unitFactor) return false;
  // A listener is handed the footprint itself, which shows its last name.
  if (load.listener && part.renamed) return false;
  return load.libInfoTable.size() == library.footprints.size() &&
         part.libInfo.size() == part.library.footprints.size();
}

}  // namespace

uint32_t readLibraryInParts(LoadState& load, Library& library) {
  startReading(load, library);
  uint64_t next = NO_FOOTPRINT;
  if (!readLibraryAhead(load, library, next)) next = readFootprints(load, library, NO_FOOTPRINT);
  return finishReading(load, library, next);
}

ReadAheadSettings setReadAheadSettings(const ReadAheadSettings& settings) {
  ReadAheadSettings previous = g_settings;
  g_settings = settings;
  return previous;
}

bool readLibraryAhead(LoadState& load, Library& library, uint64_t& next) {
  const ReadAheadSettings settings = g_settings;
  if (!platform::textReadsAsBytes() || load.held) return false;
  // The file the load has open, opened again: never another one that has
  // its name now, nor a stream that has none.
  FILE* const original = load.file;
  platform::File stream = platform::reopenForReading(original, load.loadFileName);
  if (!stream) return false;
  const int64_t size = platform::streamFileSize(stream.get());
  if (size < 0 || static_cast<uint64_t>(size) < settings.fromBytes) return false;
  const uint64_t fileSize = static_cast<uint64_t>(size);
  // Each thread costs its window and the room its heap keeps: a file of a
  // few megabytes gets only a few.
  unsigned threads = settings.threads != 0 ? settings.threads : platform::processorCount();
  // Far fewer than the pad pools there are, so every thread has one of its own.
  threads = std::min(threads, MAX_READ_THREADS);
  threads = static_cast<unsigned>(
      std::min<uint64_t>(threads, fileSize / std::max<uint64_t>(settings.threadBytes, 1)));
  const uint64_t partBytes = std::max<uint64_t>(settings.partBytes, 1);
  const uint64_t partCount = std::min<uint64_t>(
      uint64_t(threads) * std::max(settings.partsPerThread, 1u), fileSize / partBytes);
  threads = static_cast<unsigned>(std::min<uint64_t>(threads, partCount));
  if (threads < 2) return false;

  Shared shared;
  shared.path = load.loadFileName;
  shared.original = original;
  // The footprints take about one and a half times the bytes of their text.
  shared.heapPerThread =
      static_cast<size_t>(std::min<uint64_t>(fileSize / threads * 2, MAX_HEAP_PER_THREAD));
  for (uint64_t k = 0; k < partCount; ++k) {
    Part& part = shared.parts.emplace_back();
    part.from = fileSize / partCount * k;
    part.to = k + 1 < partCount ? fileSize / partCount * (k + 1) : NO_FOOTPRINT;
    part.startFactor = load.unitFactor;
  }
  Workers workers(shared);
  try {
    for (unsigned t = 0; t < threads; ++t) workers.threads.emplace_back(readParts, std::ref(shared));
  } catch (const std::system_error&) {
  }
  if (workers.threads.empty()) return false;
  workers.begin();

  // The parts in file order. `handoff` is the name line the reading so far
  // ends at (pushed back), `handoffLine` the line count up to it.
  bool atStart = true;
  uint64_t handoff = NO_FOOTPRINT;
  unsigned handoffLine = 0;
  next = NO_FOOTPRINT;
  for (Part& part : shared.parts) {
    if (!atStart && handoff == NO_FOOTPRINT) break;
    {
      std::unique_lock<std::mutex> hold(shared.mutex);
      shared.partDone.wait(hold, [&part] { return part.done; });
    }
    if (!takesOver(load, library, part, atStart, handoff)) {
      // Read in its turn, from where the reading so far ends.
      if (!loadLinesAt(load.reader, stream.get(), atStart ? 0 : handoff,
                       atStart ? 0 : handoffLine - 1)) {
        load.reader.readFailed = true;
        break;
      }
      handoff = readFootprints(load, library, part.to);
      handoffLine = load.reader.lineNumber;
      atStart = false;
      if (load.stopCode != FATAL_NONE || load.reader.readFailed) break;
      if (library.count() >= MAX_FOOTPRINTS) {
        next = handoff;
        break;
      }
      continue;
    }
    const uint32_t lineBase = atStart ? 0 : handoffLine - part.firstFoundLine;
    const size_t indexBase = library.footprints.size();
    const size_t taken = std::min<size_t>(part.library.footprints.size(), MAX_FOOTPRINTS - indexBase);
    for (const HeldMessage& message : part.messages) {
      if (message.footprintIndex >= taken) break;
      giveHeldMessage(load, message, lineBase, indexBase);
    }
    for (size_t i = 0; i < taken; ++i) {
      library.footprints.push_back(std::move(part.library.footprints[i]));
      LibInfo& entry = part.libInfo[i];
      entry.index += indexBase;
      load.libInfoTable.push_back(std::move(entry));
    }
    if (taken > 0) load.currentIndex = indexBase + (taken < part.library.footprints.size() ? taken - 1 : part.lastIndex);
    if (taken < part.library.footprints.size()) {
      // The limit came within the part: the footprint after it is the next.
      next = part.starts[taken].offset;
      load.reader.lineNumber = part.starts[taken].lineNumber + lineBase;
      break;
    }
    if (part.readFailed) {
      load.reader.readFailed = true;
      break;
    }
    if (part.stopCode != FATAL_NONE) {
      load.stopCode = part.stopCode;
      load.reader.lineNumber = part.stopLine + lineBase;
      break;
    }
    if (part.unitsRead) load.unitFactor = part.endFactor;
    handoff = part.next;
    handoffLine = part.nextLine + lineBase;
    load.reader.lineNumber = handoffLine;
    atStart = false;
    if (library.count() >= MAX_FOOTPRINTS) {
      next = handoff;
      break;
    }
  }
  return true;
}
