// Add, Del and Clean.
#pragma once

#include <string>

#include "session/session.h"

// Removes footprints matching `pattern` (the n-th equal name without
// wildcards; with `errorsOnly` only footprints with data errors) and returns
// how many it removed.
int deleteFootprints(Library& library, const std::string& pattern, int n, bool errorsOnly);

void addCommand(Session& session, Words& words);
void cleanCommand(Session& session, Words& words);
void delCommand(Session& session, Words& words);
