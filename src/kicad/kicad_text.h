// The lexical side of KiCad's s-expression files: numbers, quoted strings and
// the names its footprint libraries accept as file names.
#pragma once

#include <cstdint>
#include <string>

namespace kicad {

// The largest length KiCad holds: its lengths are 32-bit whole nanometres.
constexpr long long MAX_NANOMETRES = INT32_MAX;

// A length held in inches as KiCad's whole nanometres (rounded to the
// nearest); false when it is not a number or lies beyond +-MAX_NANOMETRES.
bool toNanometres(double inches, long long& nanometres);

// Nanometres as KiCad writes a length: millimetres with at most six
// decimals, trailing zeros dropped, never in exponent form ("2.54", "-0.889",
// "0").
std::string nanometreText(long long nanometres);

// A length held in inches, written as KiCad writes it: rounded to the
// nanometre, then as nanometreText. The caller checks the range first with
// toNanometres; a length outside it is written "0".
std::string millimetres(double inches);

// A ratio or an angle as KiCad writes such doubles: ten significant digits,
// or for magnitudes up to 0.0001 sixteen decimals with the trailing zeros
// dropped; never in exponent form, and -0 is written 0.
std::string decimal(double value);

// `text` as a quoted s-expression string: '"' and '\' are escaped with a
// backslash, control characters as \xHH; the text is written in UTF-8
// (KiCad reads its files as UTF-8), decoded by textToUtf8's rule.
std::string quoted(const std::string& text);

// The file-name base of a footprint name: every character that KiCad's
// footprint names or a file system refuse (control characters, bytes of 0x80
// and above, \ / : * ? " < > |) becomes '_', as do a leading '.' and trailing
// blanks and dots; a Windows device name (CON, PRN, AUX, NUL, COM0-COM9,
// LPT0-LPT9, any letter case) alone or before a dot gets a '_' right after
// it ("COM1.x" -> "COM1_.x"), and an empty name becomes "_".
std::string fileNameBase(const std::string& footprintName);

}  // namespace kicad
