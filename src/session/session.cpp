/*
 * Keeps the open library's names within their field limits and stops a command from writing over a
 * file the session is using. refuseHeldFile turns the role found by heldFileRole into a message
 * and a yes or no.
 */
#include "session/session.h"

#include "library/console.h"
#include "platform/platform.h"

// The parts are measured separately, so a path longer than 127 characters can still fit.
bool libraryNamesFit(const std::string& path) {
  return platform::lastComponent(path).size() <= MAX_FILE_NAME_LENGTH &&
         platform::directoryPart(path).size() <= MAX_FILE_NAME_LENGTH;
}

void setLibraryNames(Session& session, const std::string& path) {
  setLimited(session.libraryFileName, platform::lastComponent(path), MAX_FILE_NAME_LENGTH);
  setLimited(session.libraryDirectory, platform::directoryPart(path), MAX_FILE_NAME_LENGTH);
}

std::string libraryBackupPath(const std::string& libraryPath) {
  return platform::linkTarget(libraryPath) + ".bak";
}

std::string heldFileRole(const Session& session, const std::string& path) {
  const platform::FileIdentity output = platform::fileIdentity(path);
  if (!output.known) return std::string();
  const std::string& library = session.openLibrary.path;
  if (output == platform::fileIdentity(library)) return "the open library";
  if (output == platform::fileIdentity(libraryBackupPath(library))) {
    return "the open library's backup";
  }
  // The session stores no path for the script or the lists, so they are identified through their
  // open streams.
  if (output == platform::fileIdentity(session.commandSource.get())) {
    return "the script being run";
  }
  if (output == platform::fileIdentity(session.dirListStream.get()) ||
      output == platform::fileIdentity(session.cmdListStream.get())) {
    return "a list the For block reads";
  }
  return std::string();
}

bool refuseHeldFile(const Session& session, const std::string& path) {
  const std::string role = heldFileRole(session, path);
  // An empty role means the command may go on writing.
  if (role.empty()) return false;
  out("\n  %s is %s, not replaced: nothing written\n", path.c_str(), role.c_str());
  return true;
}
