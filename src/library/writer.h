// The library file writer.
#pragma once

#include <cstdio>
#include <string>

#include "library/footprint.h"

// A real number in the file format: six decimals, trailing zeros and point
// removed, negative zero written as 0.
std::string formatNumber(double value);

// The SMT-pin rule of the writer: true when every pin of every footprint can
// be written (each SMT pin has a top pad or a bottom pad of a real shape).
bool libraryWritable(const Library& library);

// Writes every footprint in library order; returns the number written, or -1
// when the stream reported a write error (the caller still flushes and closes).
// Stops the program (code 1527) for an SMT pin without any pad, so callers
// check libraryWritable first.
int writeLibrary(FILE* stream, const Library& library);
