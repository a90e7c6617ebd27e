/*
 * Loads a named library into the session's scratch library and words the outcome when nothing came
 * of it.
 */
#include "commands/scratch_library.h"

#include "library/console.h"
#include "library/loader.h"

int loadScratchLibrary(Session& session, std::string& name) {
  addDefaultExtension(name, LIBRARY_EXTENSION);
  return loadLibrary(name, session.scratchLibrary);
}

// A positive count prints nothing; LOAD_STOPPED is tested before the negative results so that it
// stays silent too.
void reportNothingLoaded(int loaded, const std::string& name) {
  if (loaded == 0) {
    out("\n  No footprints found in %s", name.c_str());
  } else if (loaded == LOAD_STOPPED) {
    // The loader has said why.
  } else if (loaded < 0) {
    out("\n  Unable to read %s", name.c_str());
  }
}
