// Tab completion of a command line: the command word, footprint names of the
// open library and file names, each where the command takes one.
#pragma once

#include <string>
#include <vector>

#include "session/session.h"

struct Completion {
  size_t wordStart = 0;     // where the word being completed begins
  std::string replacement;  // what replaces the line from wordStart on
  // With more than one match, each of them as it is listed for the user
  // (file names without their directory); empty otherwise.
  std::vector<std::string> choices;
};

// `typed` is the line up to the cursor. With no match the replacement is the
// word as typed; with one it is the whole word, quoted when it holds a blank
// (a `"` in it written as \", as the word splitter reads it), followed by a
// blank, or by the separator for a directory; with several, the part they
// share.
Completion completeLine(const Session& session, const std::string& typed);
