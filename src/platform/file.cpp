// The owning file type, the same on every platform.
#include "platform/platform.h"

namespace platform {

void FileCloser::operator()(FILE* stream) const {
  if (stream) fclose(stream);
}

bool closeFile(File& file) {
  if (!file) return true;
  return fclose(file.release()) == 0;
}

}  // namespace platform
