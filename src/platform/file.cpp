// The owning file type and what is built on openText, the same on every
// platform.
#include "platform/platform.h"

namespace platform {

void FileCloser::operator()(FILE* stream) const {
  if (stream) fclose(stream);
}

bool closeFile(File& file) {
  if (!file) return true;
  return fclose(file.release()) == 0;
}

File openReadableText(const std::string& path) {
  File stream = openText(path, "r");
  if (!stream) return stream;
  int c = getc(stream.get());
  if (c == EOF && ferror(stream.get())) return File();
  if (c != EOF) ungetc(c, stream.get());
  return stream;
}

}  // namespace platform
