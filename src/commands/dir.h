// Dir: lists matching files and writes the directory list for ForEach.
#pragma once

#include <string>

#include "session/session.h"

void listDirectory(Session& session, const std::string& pattern);

// Dir [<fname>]: "*" and ".fpl" when not given. Refused inside a ForEach
// block, which is reading the list Dir would rewrite.
void dirCommand(Session& session, Words& words);
