// The library file writer.
#pragma once

#include <cstdio>
#include <string>

#include "library/footprint.h"
#include "library/line_reader.h"

// A real number in the file format: "%6.6lf" with the trailing zeros and
// point of its decimals removed, negative zero written as 0.
std::string formatNumber(double value);

// The reader takes a line of at most this many characters whole; a longer
// saved line would come back in pieces, as other data.
constexpr size_t MAX_SAVED_LINE_LENGTH = LINE_READER_LIMIT;
// Longest footprint name a saved name line holds: name: "<name>". The
// closing quote may be the one character past the reader's limit (see
// savedLineReadsBack), so the name fills the line up to the limit.
constexpr size_t MAX_SAVED_NAME_LENGTH = MAX_SAVED_LINE_LENGTH - (sizeof("name: \"") - 1);
// Longest description a saved description line holds: description: "<text>",
// its closing quote past the limit in the same way.
constexpr size_t MAX_SAVED_DESCRIPTION_LENGTH =
    MAX_SAVED_LINE_LENGTH - (sizeof("description: \"") - 1);

// True when a saved line reads back as it was written: the reader takes it in
// one piece, or the one character past the limit is the closing quote of a
// header record's text (name, author, source, description). The reader then
// takes the text up to the end of the piece, and the lone quote left over is
// no record, so such a line loses nothing.
bool savedLineReadsBack(const char* line, size_t length);

// Why the library cannot be written so that it reads back as it is: the
// first footprint (library order) with an SMT pin without a real pad, or else
// the first line the reader would cut.
struct SaveProblem {
  enum Kind { NONE, SMT_PIN_WITHOUT_PAD, LINE_TOO_LONG } kind = NONE;
  size_t footprint = 0;  // its index
  std::string pinName;   // SMT_PIN_WITHOUT_PAD
  std::string record;    // LINE_TOO_LONG: the record's keyword, with its pin for a pad record
};
SaveProblem findSaveProblem(const Library& library);

// The SMT-pin rule of the writer: true when every pin of every footprint can
// be written (each SMT pin has a top pad or a bottom pad of a real shape).
bool libraryWritable(const Library& library);

// Writes every footprint in library order; returns the number written, or -1
// when the stream reported a write error (the caller still flushes and closes).
// Stops the program (code 1527) for an SMT pin without any pad, so callers
// check libraryWritable first.
int writeLibrary(FILE* stream, const Library& library);
