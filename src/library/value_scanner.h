// Reading the numeric values of a library record.
//
// scanValues reads like sscanf and gives the same result: the count of values
// stored, or EOF when the text ends (or holds only white space) before the
// first value. The common case, where every value is a plain decimal number
// standing on its own, is converted directly; anything else (hex or infinity
// spellings, a number running into other text, a format other than "%lf",
// "%u" and white space) is left to vsscanf so that odd records read exactly
// as sscanf reads them.
#pragma once

#if defined(__GNUC__) && !defined(_WIN32)
#define KESTRIN_SCAN_FORMAT __attribute__((format(scanf, 2, 3)))
#else
#define KESTRIN_SCAN_FORMAT
#endif

int scanValues(const char* text, const char* format, ...) KESTRIN_SCAN_FORMAT;
