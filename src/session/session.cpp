/*
 * Splits a library path into file name and directory and holds both to the same length limit.
 */
#include "session/session.h"

#include "platform/platform.h"

bool libraryNamesFit(const std::string& path) {
  return platform::lastComponent(path).size() <= MAX_FILE_NAME_LENGTH &&
         platform::directoryPart(path).size() <= MAX_FILE_NAME_LENGTH;
}

// Cuts without reporting it; libraryNamesFit() tells beforehand whether anything would be lost.
void setLibraryNames(Session& session, const std::string& path) {
  setLimited(session.libraryFileName, platform::lastComponent(path), MAX_FILE_NAME_LENGTH);
  setLimited(session.libraryDirectory, platform::directoryPart(path), MAX_FILE_NAME_LENGTH);
}
