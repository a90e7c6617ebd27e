/*
 * Loads the named library into the scratch library, prints its totals and error list or the reason
 * nothing was loaded, then clears it; the open library is not used.
 */
#include "commands/test_library.h"

#include "commands/list.h"
#include "commands/scratch_library.h"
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
  int loaded = loadScratchLibrary(session, words[1]);
  if (loaded > 0) {
    out("\n  %u footprint%s found in \"%s\"", static_cast<unsigned>(loaded),
        loaded == 1 ? "" : "s", words[1].c_str());
    listTotals(scratch);
    printErrorList(scratch);
  } else {
    reportNothingLoaded(loaded, words[1]);
  }
  // Also reached when the load gave nothing.
  clearLibrary(scratch);
}
