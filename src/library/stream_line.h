// Reading text a line at a time from a stream (scripts, the keyboard, the
// ForEach lists, project files): LF ends a line, and a CR directly before
// the LF is not part of it; any other CR is.
#pragma once

#include <cstdio>
#include <string>

enum class NulBytes {
  CutLine,  // text after a NUL byte is not seen, as with a C string
  Keep,     // the line is kept byte for byte
};

// Reads at most `limit` characters (any number for 0) up to and including
// the next LF: a longer line comes back in pieces, as from a fgets buffer of
// limit + 1 bytes, and one of exactly `limit` characters is followed by an
// empty piece. The CR before an LF does not count toward the limit. False at
// the end of the stream when nothing was read. `atLimit`, when given, tells
// whether the read stopped at the limit rather than at a line end.
bool readStreamLine(FILE* stream, std::string& line, size_t limit, NulBytes nul,
                    bool* atLimit = nullptr);
