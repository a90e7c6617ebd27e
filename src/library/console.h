// All console output: printf-style, to standard output, never standard error.
#pragma once

#include <cstdio>

// Writes to the console stream (standard output unless a test redirected it).
void out(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes a text unchanged (no format interpretation).
void outText(const char* text);
void outFlush();

// The stream `out` writes to. Tests point it at a memory stream.
FILE* consoleStream();
void setConsoleStream(FILE* stream);
