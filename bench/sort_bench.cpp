// Sort benchmark: loads a library file in-process, shuffles its footprint
// table and times sortLibrary (ascending, then descending on the sorted
// result) against the load of the same file, all in this run. Prints the
// medians and the ratio sort/load.
//
//   sort_bench <library.fpl> [runs]       default 7 runs
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "commands/rename_sort.h"
#include "library/console.h"
#include "library/library_ops.h"
#include "library/loader.h"
#include "platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    printf("usage: sort_bench <library.fpl> [runs]\n");
    return 2;
  }
  int runs = argc > 2 ? atoi(argv[2]) : 7;
  if (runs < 1) runs = 1;
  std::vector<double> loads, ascending, descending;
  std::mt19937 random(12345);
  uint32_t count = 0;
  // The loader's own messages (the footprint limit warning) are not part of
  // the report.
  platform::File quiet(tmpfile());
  if (quiet) setConsoleStream(quiet.get());
  for (int run = 0; run < runs; ++run) {
    Library library;
    std::string path = argv[1];
    Clock::time_point start = Clock::now();
    int loaded = loadLibrary(path, library);
    loads.push_back(secondsSince(start));
    if (loaded <= 0) {
      printf("cannot load %s\n", argv[1]);
      return 1;
    }
    count = library.count();
    std::shuffle(library.footprints.begin(), library.footprints.end(), random);

    start = Clock::now();
    sortLibrary(library, false);
    ascending.push_back(secondsSince(start));
    start = Clock::now();
    sortLibrary(library, true);
    descending.push_back(secondsSince(start));
    clearLibrary(library);
  }
  setConsoleStream(nullptr);
  quiet.reset();
  double load = median(loads);
  double up = median(ascending);
  double down = median(descending);
  printf("library: %u footprints\n", count);
  printf("load (median of %d):            %.6f s\n", runs, load);
  printf("sort ascending, shuffled:       %.6f s\n", up);
  printf("sort descending, sorted input:  %.6f s\n", down);
  printf("ratio sort/load (ascending):    %.4f\n", up / load);
  printf("ratio sort/load (descending):   %.4f\n", down / load);
  return 0;
}
