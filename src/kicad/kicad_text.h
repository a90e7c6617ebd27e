// The lexical side of KiCad's s-expression files: numbers, quoted strings and
// the names its footprint libraries accept as file names.
#pragma once

#include <string>

namespace kicad {

// A length held in inches, written in millimetres (the inches times 25.4,
// rounded to the nearest double) as the shortest decimal text that reads back
// to that double; never in exponent form, and -0 is written 0.
std::string millimetres(double inches);

// Any double in the same shortest decimal form (angles, ratios).
std::string decimal(double value);

// `text` as a quoted s-expression string: '"' and '\' are escaped with a
// backslash, control characters as \xHH; the text is written in UTF-8
// (KiCad reads its files as UTF-8), decoded by textToUtf8's rule.
std::string quoted(const std::string& text);

// The file-name base of a footprint name: every character that KiCad's
// footprint names or a file system refuse (control characters, bytes of 0x80
// and above, \ / : * ? " < > |) becomes '_', as do a leading '.' and trailing
// blanks and dots; a Windows device name (CON, NUL, COM1 ...) gets a '_'
// appended, and an empty name becomes "_".
std::string fileNameBase(const std::string& footprintName);

}  // namespace kicad
