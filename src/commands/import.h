// Import: the footprints of a KiCad footprint library folder brought into
// the open library, or made into a new library file.
#pragma once

#include <string>

#include "session/session.h"

// "Import <folder>[.pretty] [<pname>] ...": every .kicad_mod file of the
// folder whose footprint name matches a pattern (all without one), in file
// name order. Without a folder (or with "/?" or "/H") it prints its usage:
// Help does not list it.
void importCommand(Session& session, const Words& words);

// Start-up's "-I<folder>": imports every footprint of the folder into the
// new library file `libraryPath` (which must not exist), written whole
// through the same atomic replace as Save As. False, having said why and
// written nothing, when nothing could be imported or the file not written.
bool importNewLibrary(const std::string& folder, const std::string& libraryPath);
