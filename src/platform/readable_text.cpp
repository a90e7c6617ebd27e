/*
 * Reads one character of a newly opened text file to tell an unreadable path from an empty file.
 */
#include "platform/platform.h"

namespace platform {

FILE* openReadableText(const std::string& path) {
  FILE* stream = openText(path, "r");
  if (!stream) return nullptr;
  int c = getc(stream);
  if (c == EOF && ferror(stream)) {
    fclose(stream);
    return nullptr;
  }
  if (c != EOF) ungetc(c, stream);
  return stream;
}

}  // namespace platform
