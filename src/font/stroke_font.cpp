// The font file is a drawing: one page per character, the page's lines on the
// layer "layout" are the character's strokes. It is scanned as a stream of
// tags, not parsed as XML, and every stroke of the whole font is rescaled into
// one common cell at the end.
#include "font/stroke_font.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "library/console.h"
#include "platform/platform.h"

namespace {

StrokeFont g_font;

// Only the first MAX_TAG_LENGTH characters of a tag are looked at; the rest of
// a longer tag is read and passed over.
constexpr size_t MAX_TAG_LENGTH = 8191;

constexpr std::string_view PAGE_START = "<draw:page";
constexpr std::string_view PAGE_END = "</draw:page";
constexpr std::string_view LINE_START = "<draw:line";
constexpr std::string_view LAYOUT_LAYER = "draw:layer=\"layout\"";
constexpr std::string_view NAME_MARKER = "draw:name=\"";

struct StringSource {
  std::string_view text;
  size_t pos = 0;
  int next() { return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : EOF; }
};

struct FileSource {
  FILE* file;
  std::vector<char> buffer = std::vector<char>(65536);
  size_t pos = 0;
  size_t size = 0;
  int next() {
    if (pos == size) {
      size = fread(buffer.data(), 1, buffer.size(), file);
      pos = 0;
      if (size == 0) return EOF;
    }
    return static_cast<unsigned char>(buffer[pos++]);
  }
};

// Reads the characters after the previous '>' up to and including the next
// one. Returns false when the end of the file came first. A NUL ends the
// tag's text as it would a C string; the scan still runs on to the '>'.
template <class Source>
bool readTag(Source& source, std::string& tag) {
  tag.clear();
  bool terminated = false;
  for (;;) {
    int c = source.next();
    if (c == EOF) return false;
    if (c == '\0') terminated = true;
    if (!terminated && tag.size() < MAX_TAG_LENGTH) tag.push_back(static_cast<char>(c));
    if (c == '>') return true;
  }
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The character a page name stands for: one of five entities, else the byte.
int decodeNameCharacter(std::string_view name) {
  static const struct {
    std::string_view entity;
    int character;
  } entities[] = {{"&quot;", '"'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
  for (const auto& e : entities) {
    if (startsWith(name, e.entity)) return e.character;
  }
  return name.empty() ? 0 : static_cast<unsigned char>(name[0]);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The decimal number after the first `marker` in the tag, 0.0 when there is
// none. Whatever follows the number (a unit, the closing quote) is ignored.
// Only plain decimal notation is read, with "." as the decimal point whatever
// the locale; a value too large for a double reads as 0.0 so that the
// bounding box always stays finite.
double attributeNumber(std::string_view tag, std::string_view marker) {
  size_t at = tag.find(marker);
  if (at == std::string_view::npos) return 0.0;
  std::string_view text = tag.substr(at + marker.size());
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // from_chars would also take "inf", "nan" and a second sign; a number
  // starts with a digit or a point followed by one.
  bool startsNumber = i < text.size() && (isDigit(text[i]) || (text[i] == '.' && i + 1 < text.size() &&
                                                                isDigit(text[i + 1])));
  if (!startsNumber) return 0.0;
  double value = 0.0;
  auto result = std::from_chars(text.data() + i, text.data() + text.size(), value,
                                std::chars_format::general);
  if (result.ec != std::errc() || !std::isfinite(value)) return 0.0;
  return negative ? -value : value;
}

struct BoundingBox {
  double minX = 10000.0;
  double minY = 10000.0;
  double maxX = 0.0;
  double maxY = 0.0;

  void fold(double value, double& low, double& high) {
    if (value < low) low = value;
    if (value > high) high = value;
  }
  void add(const Stroke& s) {
    fold(s.x1, minX, maxX);
    fold(s.x2, minX, maxX);
    fold(s.y1, minY, maxY);
    fold(s.y2, minY, maxY);
  }
};

// Rescales every stroke into the common cell: x 0..1 across the whole font,
// y from -2/7 at the lowest point to 1 at the highest, turned upward.
void normalise(StrokeFont& font, const BoundingBox& box) {
  // A span so wide that it (or seven times it) overflows is measured in
  // sixteenths, which is exact. A span of zero (every end on one value), or
  // one too small for its reciprocal, gives a scale of 0 instead of inf/NaN.
  auto unitOf = [](double low, double high) {
    return std::isfinite((high - low) * 7.0) ? 1.0 : 0.0625;
  };
  auto finiteOrZero = [](double scale) { return std::isfinite(scale) ? scale : 0.0; };
  const double kx = unitOf(box.minX, box.maxX);
  const double ky = unitOf(box.minY, box.maxY);
  const double minX = box.minX * kx, maxX = box.maxX * kx;
  const double minY = box.minY * ky, maxY = box.maxY * ky;
  const double xScale = maxX > minX ? finiteOrZero(1.0 / (maxX - minX)) : 0.0;
  const double yScale = maxY > minY ? finiteOrZero(9.0 / ((maxY - minY) * 7.0)) : 0.0;
  const double descent = 2.0 / 7.0;
  for (Glyph& glyph : font.glyphs) {
    for (int i = 0; i < glyph.strokeCount; ++i) {
      Stroke& s = glyph.strokes[i];
      s.x1 = (s.x1 * kx - minX) * xScale;
      s.x2 = (s.x2 * kx - minX) * xScale;
      s.y1 = (maxY - s.y1 * ky) * yScale - descent;
      s.y2 = (maxY - s.y2 * ky) * yScale - descent;
    }
  }
}

template <class Source>
void readFont(Source& source, StrokeFont& font) {
  for (Glyph& glyph : font.glyphs) glyph.strokeCount = 0;
  BoundingBox box;
  std::string tag;
  tag.reserve(MAX_TAG_LENGTH);
  for (;;) {
    bool more;
    do {
      more = readTag(source, tag);
    } while (more && !startsWith(tag, PAGE_START));
    if (!more) break;

    // A page without a name defines nothing; its lines are passed over.
    size_t at = tag.find(NAME_MARKER);
    if (at == std::string::npos) continue;
    int code = decodeNameCharacter(std::string_view(tag).substr(at + NAME_MARKER.size()));
    if (code >= 0x80) continue;

    Glyph& glyph = font.glyphs[code];
    int count = 0;
    while (count < MAX_GLYPH_STROKES) {
      more = readTag(source, tag);
      if (!more || startsWith(tag, PAGE_END)) break;
      if (startsWith(tag, LINE_START) && tag.find(LAYOUT_LAYER) != std::string::npos) {
        Stroke& s = glyph.strokes[count++];
        s.x1 = attributeNumber(tag, ":x1=\"");
        s.y1 = attributeNumber(tag, ":y1=\"");
        s.x2 = attributeNumber(tag, ":x2=\"");
        s.y2 = attributeNumber(tag, ":y2=\"");
        box.add(s);
      }
    }
    glyph.strokeCount = count;
    if (!more) break;
  }
  normalise(font, box);
}

// The path the font is looked for at first, and whether it came from the
// environment (which turns the fallback off).
std::string fontPath(bool& fromEnvironment) {
  const char* value = getenv(FONT_ENV_VARIABLE);
  fromEnvironment = value && *value;
  if (!fromEnvironment) return FONT_FILE_NAME;
  std::string path = value;
  if (!platform::isPathSeparator(path.back())) path += platform::pathSeparator();
  return path + FONT_FILE_NAME;
}

// Opens a font file that can be read: a directory, FIFO or device of that
// name counts as not found.
platform::File openFont(const std::string& path, FileSource& source) {
  platform::File file = platform::openReadableText(path);
  if (!file) return file;
  source.file = file.get();
  source.size = fread(source.buffer.data(), 1, source.buffer.size(), file.get());
  if (source.size == 0 && ferror(file.get())) return platform::File();
  return file;
}

}  // namespace

const StrokeFont& strokeFont() { return g_font; }

void loadStrokeFont() {
  bool fromEnvironment = false;
  const std::string path = fontPath(fromEnvironment);
  FileSource source{nullptr};
  platform::File file = openFont(path, source);
  if (!file && !fromEnvironment) {
    // The font installed with the program: beside the executable, or in the
    // share folder of its installation prefix.
    const std::string exeDirectory = platform::executableDirectory();
    const char sep = platform::pathSeparator();
    if (!exeDirectory.empty()) {
      const std::string candidates[] = {
          exeDirectory + FONT_FILE_NAME,
          exeDirectory + ".." + sep + "share" + sep + "kestrin" + sep + FONT_FILE_NAME};
      for (const std::string& candidate : candidates) {
        file = openFont(candidate, source);
        if (file) break;
      }
    }
  }
  if (!file) {
    out("\nFont file \"%s\" not found\n", path.c_str());
    outFlush();
    exit(1);
  }
  readFont(source, g_font);
}

void readStrokeFont(const std::string& text, StrokeFont& font) {
  StringSource source{text};
  readFont(source, font);
}
