// Extract: copies the footprint cache of a project file into the temporary
// library work file.
#pragma once

#include <string>

#include "session/session.h"

// The number of footprints in the "[footprints]" section, or -1 after a
// failure (already reported).
int extractFootprintCache(const std::string& projectName);

// Extract <ename>: the cache replaces the open library. The open library's
// file name and directory stay those of the library opened before: the cache
// names no file of its own.
void extractCommand(Session& session, Words& words);
