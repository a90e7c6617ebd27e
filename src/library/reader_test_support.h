// Test fixture for the reader: runs readLibrary over a text held in memory
// and keeps what went to the error stream and to the console.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "library/console.h"
#include "library/fatal.h"
#include "library/reader.h"
#include "testing/fatal_stop.h"
#include "testing/test_support.h"

namespace reader_test {

struct ReadResult {
  Library library;
  LoadState load;
  uint32_t count = 0;
  std::string messages;  // the error stream
  std::string console;   // what went to the console

  const Footprint& footprint(size_t i = 0) const { return *library.footprints.at(i); }
};

inline void readText(ReadResult& result, const std::string& text, const char* fileName = "t.fpl") {
  test_support::MemoryStream errors;
  test_support::MemoryStream console;
  result.load.loadFileName = fileName;
  result.load.errorStream = errors.stream();
  loadLinesFromText(result.load.reader, text);
  setConsoleStream(console.stream());
  result.count = readLibrary(result.load, result.library);
  setConsoleStream(nullptr);
  result.load.errorStream = nullptr;
  result.messages = errors.text();
  result.console = console.text();
}

// Installs the throwing fatal handler (and an allocation limit) for one test.
class FatalTrap {
 public:
  explicit FatalTrap(size_t allocationLimit = SIZE_MAX) {
    setFatalHandler(throwFatalStop);
    setAllocationLimit(allocationLimit);
  }
  ~FatalTrap() {
    setFatalHandler(nullptr);
    setAllocationLimit(SIZE_MAX);
    setConsoleStream(nullptr);
  }
};

// The code of the fatal stop reading `text` ends in, or 0 when it ends
// normally.
inline int fatalCodeOf(const std::string& text, size_t allocationLimit = SIZE_MAX) {
  FatalTrap trap(allocationLimit);
  ReadResult result;
  try {
    readText(result, text);
  } catch (const FatalStop& stop) {
    return stop.code;
  }
  return 0;
}

}  // namespace reader_test
