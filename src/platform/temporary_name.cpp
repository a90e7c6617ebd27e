/*
 * Builds temporary names by stirring the process id, the time, a call counter and the attempt
 * number into one seed, from which eight characters are drawn.
 */
#include "platform/temporary_name.h"

#include <ctime>

#include "platform/platform.h"

namespace platform {

std::string temporaryName(const std::string& target, unsigned attempt) {
  static unsigned long long counter = 0;
  unsigned long long seed = static_cast<unsigned long long>(processId()) * 2654435761ULL ^
                            static_cast<unsigned long long>(time(nullptr)) ^ (++counter << 20) ^
                            attempt;
  static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 8; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of such a generator repeat quickly, so higher ones pick the letter.
    suffix += LETTERS[(seed >> 33) % 36];
  }
  return directoryPart(target) + "." + lastComponent(target) + "." + suffix + ".tmp";
}

}  // namespace platform
