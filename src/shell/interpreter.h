// The command interpreter: the main loop and word splitting. The commands
// themselves are rows of the command table.
#pragma once

#include <string>

#include "commands/session.h"

// Runs the main loop until the input ends.
void runInterpreter(Session& session);

// One turn of the main loop for a line already read (comment cut, echo,
// split, run). For tests and fuzzing, which supply the lines themselves; the
// caller installs session.confirm and calls initDegToRad first.
void runCommandLineForTest(Session& session, const std::string& line);

// Splits a command line into at most 257 words.
Words splitArguments(const std::string& line);
