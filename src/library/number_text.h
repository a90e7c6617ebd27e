// Numbers written as text without printf: whole numbers, and the real
// numbers of the library format. Each writes at `out` and returns the end of
// what it wrote; the caller provides the room named.
#pragma once

#include <cstdint>
#include <string>

// At most 20 characters.
char* putUnsigned(char* out, uint64_t value);
// At most 20 characters.
char* putSigned(char* out, int64_t value);

// Room putLibraryNumber needs.
constexpr size_t LIBRARY_NUMBER_ROOM = 32;

// A real number as the library format writes it: "%6.6lf" with the trailing
// zeros and point of its decimals removed, negative zero written as 0 (a
// value that only rounds to zero keeps its sign: "-0"). Returns null, having
// written nothing, for the values this does not cover (a NaN, an infinity, a
// magnitude of 2^64 millionths or more); appendLibraryNumber covers all.
char* putLibraryNumber(char* out, double value);
void appendLibraryNumber(std::string& text, double value);
