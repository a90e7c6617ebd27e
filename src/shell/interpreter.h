// The command interpreter: the main loop and word splitting. The commands
// themselves are rows of the command table.
#pragma once

#include <functional>
#include <string>

#include "commands/session.h"

// The session loop: reads command lines (block, script, keyboard) and runs
// them until Quit or the end of the keyboard. Installs the keyboard
// confirmation unless the session has one. `admit`, when given, sees every
// line first and may skip it (a false return) or end the session (by setting
// quitRequested); fuzzers bound their runs with it.
using LineFilter = std::function<bool(Session& session, const std::string& line)>;
void runSession(Session& session, const LineFilter& admit = nullptr);

// Splits a command line into at most 257 words.
Words splitArguments(const std::string& line);
