/*
 * Looks up a fatal code's message and offers both to the calling thread's handler, then the shared
 * one, before printing and exiting itself.
 */
#include "library/fatal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
FatalHandler g_handler = nullptr;
thread_local FatalHandler t_threadHandler = nullptr;
// No size_t exceeds SIZE_MAX, so nothing counts as too large until a limit is set.
size_t g_allocationLimit = SIZE_MAX;
}

FatalHandler setFatalHandler(FatalHandler handler) {
  FatalHandler previous = g_handler;
  g_handler = handler;
  return previous;
}

FatalHandler setThreadFatalHandler(FatalHandler handler) {
  FatalHandler previous = t_threadHandler;
  t_threadHandler = handler;
  return previous;
}

void fatalError(FatalCode code) {
  const char* message = fatalMessage(code);
  // When this handler does not return, the shared one never runs.
  if (t_threadHandler) t_threadHandler(code, message);
  if (g_handler) g_handler(code, message);
  // A handler that returns is a programming error; never go on reading.
  printf("\nError %d: %s\n", code, message);
  // Keeps the noreturn promise when no handler is set.
  exit(1);
}

void setAllocationLimit(size_t bytes) { g_allocationLimit = bytes; }
size_t allocationLimit() { return g_allocationLimit; }
