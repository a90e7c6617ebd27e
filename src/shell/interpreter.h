// The command interpreter: line sources, prompts, word splitting, command
// keys, confirmations and the commands that call into other folders.
#pragma once

#include <string>

#include "commands/session.h"

// Runs the main loop until the input ends.
void runInterpreter(Session& session);

// Splits a command line into at most 257 words.
Words splitArguments(const std::string& line);

// The key of a command word: first character, or first * 256 + second,
// folded to upper case.
int commandKey(const std::string& commandWord);
