#include "commands/save.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "library/console.h"
#include "library/loader.h"
#include "library/writer.h"
#include "platform/platform.h"

namespace {

constexpr const char* BACKUP_EXTENSION = ".bak";

// Writes the library into a file that takes its name only once all of it is
// on the disk. False when any part could not be written: a short file must
// never count as saved.
bool writeComplete(platform::ReplacingFile& file, platform::File& stream,
                   const Library& library) {
  if (writeLibrary(stream.get(), library) < 0) {
    file.abandon();
    return false;
  }
  return file.finish(stream);
}

// Writes the library into the file opened for it, saying so when that fails.
bool writeNewFile(platform::ReplacingFile& file, platform::File stream, const Library& library) {
  if (!writeComplete(file, stream, library)) {
    out("\n  Write failed!");
    return false;
  }
  return true;
}

// Checked before any file is touched: a library that would not read back as
// it is in memory is not written at all, and the session goes on with it.
bool readsBackWhole(const Library& library) {
  SaveProblem problem = findSaveProblem(library);
  if (problem.kind == SaveProblem::NONE) return true;
  const Footprint& footprint = *library.footprints[problem.footprint];
  if (problem.kind == SaveProblem::SMT_PIN_WITHOUT_PAD) {
    out("\n  SMT pin without any pad: \"%s\" pin \"%s\", nothing saved\n",
        footprint.name.c_str(), problem.pinName.c_str());
  } else {
    out("\n  \"%s\" %s record is too long for a library line, nothing saved\n",
        footprint.name.c_str(), problem.record.c_str());
  }
  return false;
}

void saveComplete(Library& library) {
  library.changed = 0;
  out("\n  save complete\n");
}

void plainSave(Session& session) {
  Library& library = session.openLibrary;
  if (library.attributes & ATTRIBUTE_READ_ONLY) {
    out("\n  %s is Read-Only, save to a new name\n", session.libraryFileName.c_str());
    return;
  }
  if (library.loadedInPart) {
    out("\n  Only part of %s was loaded, save to a new name\n", session.libraryFileName.c_str());
    return;
  }
  if (!library.changed) {
    out("\n  %s unchanged, nothing done.\n", session.libraryFileName.c_str());
    return;
  }
  std::string savePath = library.path + BACKUP_EXTENSION;
  if (savePath.size() > MAX_FILE_NAME_LENGTH) {
    out("\n  Backup name too long, save to a new name\n");
    return;
  }
  if (!readsBackWhole(library)) return;

  // Without a library file to replace, the old backup may be the only copy
  // of an earlier library: keep it.
  std::error_code error;
  if (!std::filesystem::exists(library.path, error)) {
    out("\n  Rename failed!");
    return;
  }
  // The new library is written whole beside the file (the one a symbolic
  // link names) before anything else is touched; the old file then keeps
  // its data as the backup while the new one takes its name in one rename.
  std::string backupPath = libraryBackupPath(library.path);
  if (platform::fileAttributes(backupPath) & ATTRIBUTE_READ_ONLY) {
    out("\n  Can't delete old backup %s", backupPath.c_str());
    return;
  }
  platform::ReplacingFile file(library.path);
  platform::File stream = file.takeStream();
  if (!stream) {
    // Nothing was touched: the library file is as it was, and so is the
    // backup (the folder may refuse new files, say).
    out("\n  Can't create the new file beside %s (%s): nothing saved, %s is as it was\n",
        file.target().c_str(), strerror(file.openError()), session.libraryFileName.c_str());
    return;
  }
  if (!writeNewFile(file, std::move(stream), library)) return;
  if (platform::removeFile(backupPath) == platform::RemoveResult::AccessDenied) {
    out("\n  Can't delete old backup %s", backupPath.c_str());
    return;
  }
  if (file.putInPlaceWithBackup(backupPath) != platform::ReplacingFile::Outcome::Done) {
    out("\n  Rename failed!");
    return;
  }
  saveComplete(library);
}

void saveAs(Session& session, const std::string& name) {
  Library& library = session.openLibrary;
  std::string savePath = name;
  addDefaultExtension(savePath, LIBRARY_EXTENSION);
  if (savePath.size() > MAX_FILE_NAME_LENGTH) {
    out("\n  Name too long, %zu characters at most!", MAX_FILE_NAME_LENGTH);
    return;
  }
  if (savePath == library.path) {
    out("\n  Names match!");
    return;
  }
  if (!readsBackWhole(library)) return;
  // Probed without waiting: a FIFO of that name opens at once too.
  const bool exists = platform::opensForReading(savePath);
  if (exists && (platform::fileAttributes(savePath) & ATTRIBUTE_READ_ONLY)) {
    out("\n  %s exists and is Read-Only, can't replace\n", savePath.c_str());
    return;
  }
  // A file being replaced stays as it was until the new one is complete.
  // On a failure the open library keeps its file; no partial copy is left
  // behind. In a folder that takes no new file, an existing file the user
  // may write is written in place. Opened before the question, so that a
  // file that cannot be written is said to be so before anything is asked.
  platform::ReplacingFile file(savePath, platform::ReplacingFile::Mode::Text,
                               platform::ReplacingFile::InPlace::WhenFolderRefuses);
  platform::File stream = file.takeStream();
  if (!stream) {
    if (exists) {
      out("\n  %s exists and can't be written (%s), can't replace\n", savePath.c_str(),
          strerror(file.openError()));
    } else {
      out("\n  Open failed!");
    }
    return;
  }
  if (exists) {
    std::string question = savePath + " exists, replace?";
    if (!session.confirm || !session.confirm(question)) return;
  }
  if (!writeNewFile(file, std::move(stream), library)) return;
  if (!file.putInPlace()) {
    out("\n  Write failed!");
    return;
  }
  // Only a complete file becomes the library's file. Its attributes come
  // with it, so a library first loaded read-only can be saved in place once
  // it has a writable file of its own.
  setLimited(session.libraryFileName, platform::lastComponent(savePath), MAX_FILE_NAME_LENGTH);
  setLimited(library.path, savePath, MAX_PATH_LENGTH);
  library.attributes = platform::fileAttributes(savePath);
  library.loadedInPart = false;
  saveComplete(library);
}

}  // namespace

void saveCommand(Session& session, Words& words) {
  Library& library = session.openLibrary;
  if (library.count() == 0) {
    out("\n  Library is empty, nothing to save!");
    return;
  }
  if (library.errorCount != 0) {
    bool plural = library.errorCount > 1;
    out("\n  %u error%s remain%s, Save disabled\n", library.errorCount, plural ? "s" : "",
        plural ? "" : "s");
    return;
  }
  const std::string& name = word(words, 1);
  if (name.empty()) {
    plainSave(session);
  } else {
    saveAs(session, name);
  }
}
