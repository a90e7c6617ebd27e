// Conditions the program cannot continue from (memory exhaustion while reading
// or copying, a record the reader or writer cannot handle). The library only
// reports them; the shell installs the handler that prints the usage text and
// ends the program. A handler must not return.
#pragma once

#include <cstddef>

#include "library/fatal_codes.h"

using FatalHandler = void (*)(int code, const char* message);

// Stops with the code and its message.
[[noreturn]] void fatalError(FatalCode code);
// Returns the handler it replaces.
FatalHandler setFatalHandler(FatalHandler handler);
// A handler for the calling thread alone, tried before the one above: a
// thread that reads ahead of its turn hands its stop back to the thread whose
// turn it is. Returns the handler it replaces.
FatalHandler setThreadFatalHandler(FatalHandler handler);

// Fault injection for tests and fuzzing: allocations of footprint storage
// larger than this many bytes are treated as memory exhaustion. Unlimited by
// default.
void setAllocationLimit(size_t bytes);
size_t allocationLimit();
