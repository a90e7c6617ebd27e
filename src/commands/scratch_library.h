// Another library read beside the open one (List <name>, Test, Add): it is
// loaded into the session's scratch library, which the command clears again.
#pragma once

#include <string>

#include "session/session.h"

// Adds the default extension to `name` (the messages show the name so) and
// loads that file into the scratch library; returns as loadLibrary does.
int loadScratchLibrary(Session& session, std::string& name);

// Says why nothing was taken from the library `name`: "No footprints found"
// for an empty one (`loaded` 0), "Unable to read" for one that could not be
// read; nothing more for a load a record error stopped, which the loader has
// reported itself.
void reportNothingLoaded(int loaded, const std::string& name);
