// Arbitrary bytes as a library file: the reader and the duplicate-name check
// must neither crash nor break the load's invariants. Fatal stops (memory
// exhaustion, a short bottom_pad record) are thrown and caught here so that
// one input's stop does not end the run; the allocation limit makes huge pin
// counts count as exhaustion.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "library/console.h"
#include "library/fatal.h"
#include "library/loader.h"
#include "library/reader.h"
#include "testing/fatal_stop.h"

namespace {


FILE* nullStream() {
  static FILE* stream = fopen("/dev/null", "w");
  return stream;
}

void require(bool condition) {
  if (!condition) abort();
}

void checkInvariants(const LoadState& load, const Library& library) {
  require(library.count() <= MAX_FOOTPRINTS);
  require(load.libInfoCount() == library.count());
  std::set<size_t> indexes;
  for (const LibInfo& entry : load.libInfoTable) {
    require(entry.index < library.footprints.size());
    require(indexes.insert(entry.index).second);
    require(entry.errorCount <= 1);
  }
  uint32_t withErrors = 0;
  for (const auto& footprint : library.footprints) {
    require(footprint->name.size() <= MAX_NAME_LENGTH);
    require(footprint->author.size() <= MAX_TEXT_LENGTH);
    require(footprint->description.size() <= MAX_TEXT_LENGTH);
    for (const FootprintText& text : footprint->texts) require(text.text.size() <= MAX_TEXT_LENGTH);
    for (const Pin& pin : footprint->pins) require(pin.name.size() <= MAX_NAME_LENGTH);
    if (footprint->hasDataErrors()) ++withErrors;
  }
  require(withErrors == load.loadErrorCount);
  require(library.errorCount == load.loadErrorCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    setFatalHandler(throwFatalStop);
    setAllocationLimit(64u << 20);
    setConsoleStream(nullStream());
    return true;
  }();
  (void)ready;

  LoadState load;
  load.loadFileName = "fuzz.fpl";
  load.errorStream = nullStream();
  loadLinesFromText(load.reader, std::string(reinterpret_cast<const char*>(data), size));
  Library library;
  try {
    readLibrary(load, library);
    checkDuplicateNames(load, library);
  } catch (const FatalStop&) {
    return 0;
  }
  checkInvariants(load, library);
  return 0;
}
