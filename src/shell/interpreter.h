// The command interpreter: the main loop and word splitting. The commands
// themselves are rows of the command table.
#pragma once

#include <functional>
#include <string>

#include "session/session.h"

// Installs the keyboard confirmation and the block capture in the session,
// where it has none of its own.
void connectSession(Session& session);

// The session loop: reads command lines (block, script, keyboard) and runs
// them until Quit or the end of the keyboard, connected first. `admit`, when given, sees every
// line first and may skip it (a false return) or end the session (by setting
// quitRequested); fuzzers bound their runs with it.
using LineFilter = std::function<bool(Session& session, const std::string& line)>;
void runSession(Session& session, const LineFilter& admit = nullptr);

struct Command;
// Runs one command of the table. Memory exhaustion inside it ends the
// command, not the program: the command is reported abandoned.
void runCommand(Session& session, const Command& command, Words& words);

// Splits a command line into at most 257 words.
Words splitArguments(const std::string& line);
