#include "shell/interpreter.h"

// Placeholder until the interpreter lands.
void runInterpreter(Session&) {}
Words splitArguments(const std::string&) { return {}; }
int commandKey(const std::string&) { return 0; }
