// Loading a library file, with the duplicate-name check.
#pragma once

#include <cstdio>
#include <string>

#include "library/diagnostics.h"
#include "library/footprint.h"
#include "platform/platform.h"

constexpr const char* LIBRARY_EXTENSION = ".fpl";

// Appends `extension` when the last path component contains no ".".
void addDefaultExtension(std::string& path, const char* extension);

// addDefaultExtension(path, ".fpl"), then opens the file as text ("r" or "w").
platform::File openLibraryFile(std::string& path, const char* mode);

// What a record error that stops the reading does beyond the load: at
// start-up there is no library to go on with, so it ends the program; any
// later load ends with its "Error <code>: <text>" line and leaves the session
// as it was.
enum class LoadStop { EndsProgram, EndsLoad };
constexpr int LOAD_STOPPED = -2;

// Loads the file `path` (as it is: callers add the default extension) into
// the empty `library`. Returns the number of footprints read, 0 for none, -1
// when the file cannot be opened (then nothing changed), LOAD_STOPPED when a
// record error stopped the load (the library is left empty). With a listener
// the messages (the stop's "Error" line too) go to it alone: no error list
// file is written and nothing is printed.
int loadLibrary(const std::string& path, Library& library, LoadStop onStop = LoadStop::EndsLoad,
                LoadListener* listener = nullptr);

// As loadLibrary, on a file already opened for reading; `path` is the name
// the library and its messages give it.
int loadOpenedLibrary(platform::File stream, const std::string& path, Library& library,
                      LoadStop onStop = LoadStop::EndsLoad, LoadListener* listener = nullptr);

// As loadLibrary, from an open stream that the caller keeps and closes (the
// standard input, say); `name` stands for the file in every message. Only
// with a listener or for the console: a stop ends this load only.
int loadLibraryStream(FILE* input, const std::string& name, Library& library,
                      LoadListener* listener);

// Flags exact and case-only name matches through the load's LibInfo table and
// sets the library's totals.
void checkDuplicateNames(LoadState& load, Library& library);
