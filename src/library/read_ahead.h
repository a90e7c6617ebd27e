// Reading a large library file on several threads at once. The file is cut
// into parts at footprint name lines; each part is read on a thread of its
// own as the reader would read it from there, its messages held back. The
// parts are then taken in file order: a part whose reading started just
// where the one before it handed over (the same name line, the same units in
// force, or none used) is taken as read, its messages given out with their
// line numbers counted on from the part before; any other part is read again
// in its turn, on the calling thread. The library, the messages, their order
// and every count come out as a reading from start to end gives them.
#pragma once

#include <cstdint>

#include "library/diagnostics.h"
#include "library/footprint.h"

struct ReadAheadSettings {
  uint64_t fromBytes = 4u << 20;   // files smaller than this are read on one thread
  uint64_t partBytes = 1u << 20;   // the smallest part a thread reads
  uint64_t threadBytes = 3u << 20; // the least of the file for each thread
  unsigned partsPerThread = 4;     // parts cut for each thread, for an even load
  unsigned threads = 0;            // threads at most; 0: the processors the process may use
};

// For tests: the settings every later load uses. Returns the ones replaced.
ReadAheadSettings setReadAheadSettings(const ReadAheadSettings& settings);

// readLibrary, on several threads where readLibraryAhead can.
uint32_t readLibraryInParts(LoadState& load, Library& library);

// Reads the file the load has open (`load.file`, which each thread
// opens again through `load.loadFileName`, only when that names the very
// same file) into `library` (which is empty) on several threads when the
// file is large enough and the machine has the processors;
// the footprint limit and a load-stopping error end it as they end a reading
// from start to end. Sets `next` to the offset of the footprint that follows
// the last one read (NO_FOOTPRINT for none) and returns true; returns false,
// having changed nothing, when the file is read on one thread instead.
bool readLibraryAhead(LoadState& load, Library& library, uint64_t& next);
