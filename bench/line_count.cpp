// Baseline for the load benchmark: reads a file's bytes the way the loader
// does (whole chunks into memory) and counts its lines, nothing more.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    printf("usage: line_count <file>\n");
    return 2;
  }
  platform::File stream(fopen(argv[1], "rb"));
  if (!stream) {
    printf("cannot open %s\n", argv[1]);
    return 1;
  }
  std::string data;
  char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, stream.get())) > 0) data.append(chunk, got);
  stream.reset();
  unsigned long lines = 0;
  const char* at = data.data();
  const char* end = at + data.size();
  while ((at = static_cast<const char*>(memchr(at, '\n', static_cast<size_t>(end - at))))) {
    ++lines;
    ++at;
  }
  if (!data.empty() && data.back() != '\n') ++lines;
  printf("%lu lines\n", lines);
  return 0;
}
