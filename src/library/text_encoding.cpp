/*
 * Converts text between UTF-8 and single-byte Windows-1252. Both directions rest on
 * utf8SequenceLength: isValidUtf8 walks a text with it to choose how textToUtf8 decodes, and
 * utf8ToStoredText steps by the length it returns. It checks bounds and continuation bytes before
 * it calls decodeSequence, which checks neither itself. One table serves both ways, indexed by
 * byte to decode and searched by code point to encode.
 */
#include "library/text_encoding.h"

namespace {

// 0x80..0x9F of Windows-1252; the undefined bytes keep their own value.
const unsigned WINDOWS_1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The code point of the well-formed sequence at `at` of `length` bytes.
unsigned decodeSequence(std::string_view text, size_t at, size_t length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned codePoint = byte(at) & (length == 1 ? 0x7F : length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  // Each continuation byte adds six low bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
  for (size_t i = 1; i < length; ++i) codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
  return codePoint;
}

// The Windows-1252 byte of a code point, or 0 when the code page has none.
unsigned char windows1252Byte(unsigned codePoint) {
  // Outside 0x80..0x9F byte and code point are equal. Inside it the table decides, so U+0081 gives
  // 0x81 but U+0080 finds no entry.
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
    return static_cast<unsigned char>(codePoint);
  }
  for (unsigned i = 0; i < 32; ++i) {
    if (WINDOWS_1252_HIGH[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
  }
  return 0;
}

}  // namespace

size_t utf8SequenceLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  if (at >= text.size()) return 0;
  const unsigned lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length;
  // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2 and need no
  // overlong test below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  // Must come before the loop, which reads the continuation bytes without a bounds check.
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  const unsigned codePoint = decodeSequence(text, at, length);
  // The lead byte alone cannot exclude these: E0 80 AF decodes to 0x2F, ED A0 80 to 0xD800 and F4
  // 90 80 80 to 0x110000.
  if ((length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000) ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
    return 0;
  }
  return length;
}

bool isValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t length = utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

unsigned windows1252CodePoint(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? WINDOWS_1252_HIGH[byte - 0x80] : byte;
}

void appendUtf8(std::string& out, unsigned codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

std::string textToUtf8(std::string_view text) {
  if (isValidUtf8(text)) return std::string(text);
  std::string out;
  // Only an estimate: a byte such as 0x80 becomes three bytes, and the string then grows by
  // itself.
  out.reserve(text.size() * 2);
  for (char c : text) appendUtf8(out, windows1252CodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string utf8ToStoredText(std::string_view text, bool* replaced) {
  std::string out;
  out.reserve(text.size());
  bool anyReplaced = false;
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8SequenceLength(text, i);
    unsigned char byte = '?';
    if (length == 0) {
      anyReplaced = true;
      // Skips one byte only, so a valid character right after a bad byte is still read; the cut
      // sequence E2 82 gives two '?'.
      ++i;
    } else {
      byte = windows1252Byte(decodeSequence(text, i, length));
      if (byte == 0) {
        byte = '?';
        anyReplaced = true;
      }
      // Skips the whole sequence, so a four-byte emoji leaves a single '?'.
      i += length;
    }
    out += static_cast<char>(byte);
  }
  if (replaced) *replaced = anyReplaced;
  return out;
}
