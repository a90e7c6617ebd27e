#include "commands/test_library.h"

#include "commands/list.h"
#include "library/console.h"
#include "library/diagnostics.h"
#include "library/library_ops.h"
#include "library/loader.h"

void testCommand(Session& session, Words& words) {
  if (words.size() < 2) {
    out("\nMissing parameter");
    return;
  }
  Library& scratch = session.scratchLibrary;
  int loaded = loadLibrary(words[1], scratch);
  if (loaded == LOAD_STOPPED) {
    // The loader said why; the open library was not touched.
  } else if (loaded > 0) {
    out("\n  %u footprint%s found in \"%s\"", static_cast<unsigned>(loaded),
        loaded == 1 ? "" : "s", words[1].c_str());
    listTotals(scratch);
    printErrorList(scratch);
  } else if (loaded == 0) {
    out("\n  No footprints found in %s", words[1].c_str());
  } else {
    out("\n  Unable to read %s", words[1].c_str());
  }
  clearLibrary(scratch);
}
