// Baseline for the plot benchmark: writes a given number of bytes as Gerber
// draw lines ("X...Y...D01*") through stdio into six files, the way a plot
// spreads its output over its layer files, and nothing more.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    printf("usage: plot_write_baseline <directory> <bytes>\n");
    return 2;
  }
  const std::string directory = argv[1];
  const long long total = atoll(argv[2]);
  platform::File files[6];
  for (int i = 0; i < 6; ++i) {
    std::string path = directory + "/baseline_" + std::to_string(i) + ".gbr";
    files[i].reset(fopen(path.c_str(), "w"));
    if (!files[i]) {
      printf("cannot create %s\n", path.c_str());
      return 1;
    }
  }
  long long written = 0;
  for (long long n = 0; written < total; ++n) {
    int count = fprintf(files[n % 6].get(), "X%lldY%lldD01*\n", 1000000 + n % 7000000, n % 5000000);
    if (count <= 0) return 1;
    written += count;
  }
  for (platform::File& file : files) platform::closeFile(file);
  printf("%lld bytes\n", written);
  return 0;
}
