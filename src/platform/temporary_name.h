// Names for the temporary files of ReplacingFile, the same on every platform.
#pragma once

#include <string>

namespace platform {

// A hidden name beside `target` (".<name>.<8 random characters>.tmp") that
// differs from one call to the next; `attempt` counts the tries after a name
// was found taken.
std::string temporaryName(const std::string& target, unsigned attempt);

}  // namespace platform
