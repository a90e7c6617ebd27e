#include "shell/startup.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "commands/import.h"
#include "commands/list.h"
#include "font/stroke_font.h"
#include "library/console.h"
#include "library/diagnostics.h"
#include "library/fatal.h"
#include "library/loader.h"
#include "platform/ascii.h"
#include "platform/platform.h"
#include "shell/check_mode.h"
#include "shell/interpreter.h"
#include "shell/usage_exit.h"

namespace {

void fatalToUsageExit(int code, const char* message) { usageExit(code, message); }

}  // namespace

int runKestrin(int argc, char** argv) {
  if (isCheckInvocation(argc, argv)) return runCheckMode(argc, argv);
  // Never destroyed: the libraries' memory goes back with the process, at
  // once, rather than a footprint and a pin at a time at the exit.
  static Session& session = *new Session;
  setFatalHandler(fatalToUsageExit);
  // No footprint needs a gigabyte for one of its arrays; a larger request
  // (a count such as "n_pins: 10000000" in a small file) is treated as the
  // memory exhaustion it would cause, instead of zero-filling gigabytes.
  setAllocationLimit(size_t(1) << 30);

  out("\n      Kestrin - a Librarian for %s\n       Ver %1.2lf%c\n", EDITOR_NAME,
      PROGRAM_VERSION, PROGRAM_RELEASE);
  atexit(cleanupWorkFiles);
  // The first instance in a folder keeps the documented work file names; a
  // further one running there at the same time uses names of its own.
  if (!platform::lockCurrentFolder()) {
    tagWorkFiles("-" + std::to_string(platform::processId()));
  }
  settleWorkFileNames();
  platform::installTerminationCleanup();
  removeWorkFile(WorkFile::DirList);
  removeWorkFile(WorkFile::CmdList);

  loadStrokeFont();

  int arg = 1;
  // -I<folder>: the library is made from a KiCad footprint library folder.
  const char* importFolder = nullptr;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    const char* word = argv[arg];
    char letter = asciiUpper(word[1]);
    if (letter == '?' || letter == 'H') {
      usageExit(0, "");
    } else if (letter == 'S') {
      const char* scriptName = word + 2;
      platform::File script = platform::openReadableText(scriptName);
      if (!script) {
        usageExit(EXIT_SCRIPT_NOT_OPENED,
                  formatText("unable to open script file \"%s\"", scriptName).c_str());
      }
      session.commandSource = std::move(script);
    } else if (letter == 'I' && word[2] != '\0') {
      importFolder = word + 2;
    } else {
      usageExit(EXIT_INVALID_SWITCH, formatText("Invalid switch: \"%s\"", word).c_str());
    }
  }

  std::string name = arg < argc ? argv[arg] : DEFAULT_LIBRARY_NAME;
  addDefaultExtension(name, LIBRARY_EXTENSION);
  if (importFolder) {
    // A new library only: an existing one is opened and imported into.
    if (platform::pathExists(name)) {
      usageExit(EXIT_IMPORT_TARGET_EXISTS,
                formatText("\"%s\" exists; open it and use Import to add to it", name.c_str())
                    .c_str());
    }
    if (!libraryNamesFit(name) || !importNewLibrary(importFolder, name)) {
      usageExit(EXIT_IMPORT_FAILED,
                formatText("no library \"%s\" made from \"%s\"", name.c_str(), importFolder)
                    .c_str());
    }
    // The import's footprints and texts are gone; their memory would
    // otherwise stay beside what the library's reading takes.
    platform::releaseFreeMemory();
  }
  // Plot and Save build their file names from these two; a shortened
  // directory would send the files somewhere else.
  int loaded = libraryNamesFit(name) ? loadLibrary(name, session.openLibrary, LoadStop::EndsProgram)
                                       : -1;
  if (loaded == 0) {
    usageExit(EXIT_LIBRARY_EMPTY, formatText("\"%s\" is empty\n", name.c_str()).c_str());
  }
  if (loaded < 0) {
    usageExit(EXIT_LIBRARY_NOT_OPENED,
              formatText("Unable to open library \"%s\"", name.c_str()).c_str());
  }

  setLibraryNames(session, session.openLibrary.path);
  listSummary(session.openLibrary);
  printErrorList(session.openLibrary);

  runSession(session);
  return 0;
}
