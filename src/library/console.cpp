/*
 * Looks up the destination on each call, so a redirect takes effect with the next write.
 */
#include "library/console.h"

#include <cstdarg>

namespace {
FILE* g_console = nullptr;
}

FILE* consoleStream() { return g_console ? g_console : stdout; }

// Null goes back to standard output.
void setConsoleStream(FILE* stream) { g_console = stream; }

void out(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(consoleStream(), format, args);
  va_end(args);
}

void outText(const char* text) { fputs(text, consoleStream()); }

void outFlush() { fflush(consoleStream()); }
