#include "library/loader.h"

#include <algorithm>
#include <new>
#include <numeric>
#include <utility>

#include "library/console.h"
#include "library/fatal.h"
#include "library/name_match.h"
#include "library/read_ahead.h"
#include "library/reader.h"
#include "library/work_files.h"
#include "platform/platform.h"

void addDefaultExtension(std::string& path, const char* extension) {
  if (platform::lastComponent(path).find('.') == std::string::npos) path += extension;
}

platform::File openLibraryFile(std::string& path, const char* mode) {
  addDefaultExtension(path, LIBRARY_EXTENSION);
  return platform::openText(path, mode);
}

namespace {

// The error list file as text, its line ends read as the platform writes
// them. False when it cannot be opened or read (a directory in its place).
bool readErrorList(std::string& text) {
  text.clear();
  platform::File listFile = openWorkFile(WorkFile::ErrorList);
  if (!listFile) return false;
  char piece[4096];
  size_t got;
  while ((got = fread(piece, 1, sizeof piece, listFile.get())) > 0) text.append(piece, got);
  return !ferror(listFile.get());
}

}  // namespace

namespace {

int loadOpenLibrary(FILE* stream, const std::string& path, Library& library, LoadStop onStop,
                    LoadListener* listener, bool isFile);

}  // namespace

int loadLibrary(const std::string& path, Library& library, LoadStop onStop,
                LoadListener* listener) {
  // A path the Library cannot hold whole would be saved under a shortened
  // name, so it is not loaded at all.
  if (path.size() > MAX_PATH_LENGTH) return -1;
  // Only a regular file: a FIFO would wait for a writer, a device never end.
  platform::File stream = platform::openReadableText(path);
  if (!stream) return -1;
  return loadOpenLibrary(stream.get(), path, library, onStop, listener, true);
}

int loadOpenedLibrary(platform::File stream, const std::string& path, Library& library,
                      LoadStop onStop, LoadListener* listener) {
  if (!stream || path.size() > MAX_PATH_LENGTH) return -1;
  return loadOpenLibrary(stream.get(), path, library, onStop, listener, true);
}

int loadLibraryStream(FILE* input, const std::string& name, Library& library,
                      LoadListener* listener) {
  if (name.size() > MAX_PATH_LENGTH || !input) return -1;
  return loadOpenLibrary(input, name, library, LoadStop::EndsLoad, listener, false);
}

namespace {

// Reads the open `stream` (which the caller closes) as the library `path`.
int loadOpenLibrary(FILE* stream, const std::string& path, Library& library, LoadStop onStop,
                    LoadListener* listener, bool isFile) {
  LoadState load;
  setLimited(load.loadFileName, path, MAX_PATH_LENGTH);
  // A stream that opens but cannot be read (a directory, say) counts as a
  // file that cannot be opened, not as an empty library. The file is read
  // as its lines are used, so it stays open until the reading ends.
  if (!loadLines(load.reader, stream)) return -1;
  if (isFile) load.file = stream;
  // A work stream, so that a fatal stop in the middle of the load (which
  // ends the program) closes it before the work files are removed.
  WorkStream errorList;
  if (listener) {
    load.listener = listener;
    listener->load = &load;
  } else {
    errorList = createWorkFile(WorkFile::ErrorList);
    load.errorStream = errorList.get();
  }
  uint32_t read = readLibraryInParts(load, library);
  if (listener) listener->load = nullptr;
  load.errorStream = nullptr;
  bool listWritten = static_cast<bool>(errorList);
  errorList.reset();
  // A file that could not be read to its end is not taken for a library
  // that ends there: saving it back would lose the rest.
  if (load.reader.readFailed) {
    library.footprints.clear();
    return -1;
  }
  if (load.stopCode != FATAL_NONE) {
    if (onStop == LoadStop::EndsProgram) fatalError(load.stopCode);
    std::string stop =
        formatText("Error %d: %s", static_cast<int>(load.stopCode), fatalMessage(load.stopCode));
    const Footprint* stopped =
        library.footprints.empty() ? nullptr : library.footprints.back().get();
    if (!reportToListener(load, Severity::Error, stopped, stop)) out("\n%s\n", stop.c_str());
    library.footprints.clear();
    return LOAD_STOPPED;
  }
  // Kept with the library: a later load of another file writes the list file
  // anew, and the library's own list must still be the one it shows.
  library.errorListMade = listWritten && readErrorList(library.errorList);
  setLimited(library.path, path, MAX_PATH_LENGTH);
  library.attributes = isFile ? platform::fileAttributes(path) : 0;
  library.changed = 0;
  library.duplicateCount = 0;
  checkDuplicateNames(load, library);
  return static_cast<int>(read);
}

}  // namespace

namespace {

// Sorts the entries by `compare` and flags every member of a run of equal
// names: the same flags as repeated neighbour sweeps, in O(n log n).
template <typename Compare>
void flagEqualRuns(std::vector<LibInfo>& table, Compare compare, uint32_t flag) {
  std::vector<size_t> order(table.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return compare(table[a].name, table[b].name) < 0;
  });
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    if (compare(table[order[i]].name, table[order[i + 1]].name) == 0) {
      table[order[i]].nameFlags |= flag;
      table[order[i + 1]].nameFlags |= flag;
    }
  }
}

}  // namespace

void checkDuplicateNames(LoadState& load, Library& library) {
  std::vector<LibInfo>& table = load.libInfoTable;
  load.duplicateTotal = 0;
  load.caseMatchTotal = 0;
  // Cleared even for a single entry: a table built from footprints that were
  // flagged earlier must not keep a flag no other name justifies.
  for (LibInfo& entry : table) entry.nameFlags = 0;
  if (table.size() >= 2) {
    flagEqualRuns(table, compareNames, NAME_DUPLICATE);
    flagEqualRuns(table, compareNamesFolded, NAME_CASE_MATCH);
    for (const LibInfo& entry : table) {
      if (entry.nameFlags & NAME_DUPLICATE) {
        load.duplicateTotal++;
      } else if (entry.nameFlags & NAME_CASE_MATCH) {
        load.caseMatchTotal++;
      }
    }
  }
  for (uint32_t i = 0; i < library.count() && i < table.size(); ++i) {
    const LibInfo& entry = table[i];
    if (entry.index < library.footprints.size()) {
      Footprint& footprint = *library.footprints[entry.index];
      footprint.nameFlags = entry.nameFlags;
      footprint.errorCount = entry.errorCount;
    }
  }
  library.errorCount = load.loadErrorCount;
  library.duplicateCount = load.duplicateTotal;
  library.warningCount = load.caseMatchTotal + load.loadWarningCount;
}
