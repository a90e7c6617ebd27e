// KiCad: the open library's footprints as a KiCad footprint library.
#pragma once

#include "session/session.h"

// "KiCad <folder> [<pname>] ...": every footprint matching a pattern (all of
// them without one) and without data errors, written once. Without a folder
// (or with "/?" or "/H" for it) it prints its usage: Help does not list it.
void kicadCommand(Session& session, const Words& words);
