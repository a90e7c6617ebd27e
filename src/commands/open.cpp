#include "commands/open.h"

#include <utility>

#include "commands/list.h"
#include "library/console.h"
#include "library/diagnostics.h"
#include "library/library_ops.h"
#include "library/loader.h"

void openCommand(Session& session, Words& words) {
  // Until the new library is open; see Session::passFailed.
  session.passFailed = session.forEachActive;
  if (words.size() < 2) return;
  Library& library = session.openLibrary;
  if (library.changed && !session.confirm("Library changed, replace?")) return;
  // Loaded beside the open library, which is replaced only by a library
  // that could be read: a file that opens but cannot be read (a directory)
  // must not leave an empty library without a path behind.
  addDefaultExtension(words[1], LIBRARY_EXTENSION);
  if (!libraryNamesFit(words[1])) {
    out("\n  Name too long, %zu characters at most!", MAX_FILE_NAME_LENGTH);
    return;
  }
  Library loaded;
  int result = loadLibrary(words[1], loaded);
  if (result < 0) {
    // After a stopped load the loader has said why.
    if (result != LOAD_STOPPED) out("\n  %s not found", words[1].c_str());
    return;
  }
  session.passFailed = false;
  clearLibrary(library);
  library = std::move(loaded);
  listSummary(library);
  printErrorList(library);
  setLibraryNames(session, library.path);
}
