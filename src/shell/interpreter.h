// The command interpreter: line sources, prompts, word splitting, command
// keys, confirmations and the commands that call into other folders.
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

// The key of a command word: first character, or first * 256 + second,
// folded to upper case.
int commandKey(const std::string& commandWord);
