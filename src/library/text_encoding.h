// The one rule by which a library's text bytes become Unicode: a text whose
// bytes are well-formed UTF-8 is taken as UTF-8, any other text as
// Windows-1252 (the code page the format's texts were first written in).
// Every output that needs Unicode (the View page, the JSON report, the KiCad
// files) and the KiCad import go through these functions, so one text never
// reads two ways.
#pragma once

#include <string>
#include <string_view>

// True when `text` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing beyond U+10FFFF, no cut sequence.
bool isValidUtf8(std::string_view text);

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0.
size_t utf8SequenceLength(std::string_view text, size_t at);

// The code point of a Windows-1252 byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// value, as web browsers decode them.
unsigned windows1252CodePoint(unsigned char byte);

// Appends `codePoint` to `out` in UTF-8.
void appendUtf8(std::string& out, unsigned codePoint);

// `text` in UTF-8 by the rule above: unchanged when it is UTF-8 already,
// else each byte decoded as Windows-1252. Control characters are kept; each
// output escapes them as its format requires.
std::string textToUtf8(std::string_view text);

// The bytes a library stores for the UTF-8 `text`: each character in
// Windows-1252, a character that code page cannot hold as '?' (and a byte
// that is not well-formed UTF-8 as '?' too). `replaced`, when given, is set
// to whether anything was replaced. Plain ASCII comes back unchanged.
std::string utf8ToStoredText(std::string_view text, bool* replaced = nullptr);
