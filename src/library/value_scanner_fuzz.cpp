// Arbitrary text read by scanValues and by sscanf in every format the record
// reader uses: the results and every stored bit must agree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/value_scanner.h"
#include "library/value_scanner_test_support.h"

using namespace value_scanner_testing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const Format& format : FORMATS) {
    Slots expected, actual;
    if (format.sscanf(text.c_str(), expected) !=
        format.fast(text.c_str(), actual)) {
      abort();
    }
    if (memcmp(&expected, &actual, sizeof(Slots)) != 0) abort();
  }
  return 0;
}
