// Arbitrary text read by scanValues and by sscanf in every format the record
// reader uses: the results and every stored bit must agree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/value_scanner.h"

namespace {

using Scanner = int (*)(const char*, const char*, ...);

struct Slots {
  double real[8];
  unsigned whole[8];
  Slots() {
    for (int i = 0; i < 8; ++i) {
      real[i] = -123.25 - i;
      whole[i] = 0xDEADBEEFu - i;
    }
  }
};

using Call = int (*)(Scanner, const char*, Slots&);

#define FORMAT(format, ...) [](Scanner scan, const char* text, Slots& s) { return scan(text, format, __VA_ARGS__); }
const Call CALLS[] = {
    FORMAT("%lf %lf %lf %lf", &s.real[0], &s.real[1], &s.real[2], &s.real[3]),
    FORMAT("%lf %lf %lf %u %lf", &s.real[0], &s.real[1], &s.real[2], &s.whole[3], &s.real[4]),
    FORMAT("%u %lf %lf %u", &s.whole[0], &s.real[1], &s.real[2], &s.whole[3]),
    FORMAT("%u %lf %lf %lf", &s.whole[0], &s.real[1], &s.real[2], &s.real[3]),
    FORMAT("%lf %lf %lf %u %lf %u %u", &s.real[0], &s.real[1], &s.real[2], &s.whole[3], &s.real[4],
           &s.whole[5], &s.whole[6]),
    FORMAT("%lf %lf %lf", &s.real[0], &s.real[1], &s.real[2]),
    FORMAT("%lf %lf %u", &s.real[0], &s.real[1], &s.whole[2]),
    FORMAT("%u", &s.whole[0]),
    FORMAT("%u %lf %lf %lf %lf %u", &s.whole[0], &s.real[1], &s.real[2], &s.real[3], &s.real[4],
           &s.whole[5]),
    FORMAT("%u %lf %lf %lf %lf", &s.whole[0], &s.real[1], &s.real[2], &s.real[3], &s.real[4]),
    FORMAT("%lf %lf %lf %u", &s.real[0], &s.real[1], &s.real[2], &s.whole[3]),
};
#undef FORMAT

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (Call call : CALLS) {
    Slots expected, actual;
    if (call(&sscanf, text.c_str(), expected) != call(&scanValues, text.c_str(), actual)) abort();
    if (memcmp(&expected, &actual, sizeof(Slots)) != 0) abort();
  }
  return 0;
}
