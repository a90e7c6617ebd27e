#include "commands/open.h"

#include <utility>

#include "commands/list.h"
#include "library/console.h"
#include "library/diagnostics.h"
#include "library/library_ops.h"
#include "library/loader.h"

void openCommand(Session& session, Words& words) {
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
  if (loadLibrary(words[1], loaded) < 0) {
    out("\n  %s not found", words[1].c_str());
    return;
  }
  clearLibrary(library);
  library = std::move(loaded);
  listSummary(library);
  printErrorList(library);
  setLibraryNames(session, library.path);
}
