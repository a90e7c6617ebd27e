// Case folding of the ASCII letters only, the same in every locale: command
// words, switches, name comparisons and file-name patterns fold nothing else.
#pragma once

inline char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
