#include "plot/view_page.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "library/console.h"
#include "library/footprint.h"
#include "library/text_encoding.h"
#include "platform/platform.h"

extern const char* const VIEW_PAGE_STYLE;
extern const char* const VIEW_PAGE_SCRIPT;

namespace {

// A file of drawings is written once it holds this much, or this many
// footprints.
constexpr size_t CHUNK_BYTES = 192u << 10;
constexpr size_t CHUNK_FOOTPRINTS = 64;

// The page's stack of layer groups, bottom first: the copper, the inner
// layer (drawn as outlines) over it, the holes over the copper, and the
// silkscreens last, so that no hole covers a pin's name.
constexpr int VIEW_PAGE_ORDER[PLOT_LAYER_COUNT] = {LAYER_BOTTOM, LAYER_TOP,   LAYER_INNER,
                                                   LAYER_HOLES,  LAYER_BSILK, LAYER_SILK};

std::string num(double value) { return svgNumber(value); }

// Writes `text` as the whole file `path`, which takes the name only once all
// of it is on the disk.
bool writeWholeFile(const std::string& path, const std::string& text) {
  platform::ReplacingFile output(path, platform::ReplacingFile::Mode::Binary);
  platform::File file = output.takeStream();
  if (!file) return false;
  if (fwrite(text.data(), 1, text.size(), file.get()) != text.size()) {
    output.abandon();
    return false;
  }
  return output.finish(file) && output.putInPlace();
}

const char* unitName(uint32_t units) {
  switch (units) {
    case UNITS_NM: return "NM";
    case UNITS_MIL: return "MIL";
    default: return "";
  }
}

}  // namespace

std::string jsonText(const std::string& text) {
  std::string out;
  appendJsonText(out, text);
  return out;
}

void appendJsonText(std::string& out, const std::string& text) {
  // Plain ASCII, as every drawing is, needs no decoding.
  bool ascii = true;
  for (char ch : text) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
  const std::string decoded = ascii ? std::string() : textToUtf8(text);
  const std::string& utf8 = ascii ? text : decoded;
  out.reserve(out.size() + utf8.size() + utf8.size() / 8 + 2);
  out += '"';
  // The bytes that stand for themselves (0xE2 only when it does not start
  // a line or paragraph separator).
  static const struct Plain {
    bool byte[256];
    Plain() : byte() {
      for (int c = 0x20; c < 256; ++c) byte[c] = c != 0x7F && c != '"' && c != '\\' && c != '<' &&
                                             c != '>' && c != '&' && c != 0xE2;
    }
  } plain;
  size_t run = 0;  // start of the characters not yet appended
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (plain.byte[c]) continue;
    const bool separator = c == 0xE2 && i + 2 < utf8.size() &&
                           static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ||
                            static_cast<unsigned char>(utf8[i + 2]) == 0xA9);
    if (c == 0xE2 && !separator) continue;
    out.append(utf8, run, i - run);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (separator) {
      // The line and paragraph separators end a line in older script.
      out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    }
    run = i + 1;
  }
  out.append(utf8, run, std::string::npos);
  out += '"';
}

ViewPage::ViewPage(std::string page, std::string drawings, std::string drawingsFromPage)
    : page_(std::move(page)),
      drawings_(std::move(drawings)),
      drawingsFromPage_(std::move(drawingsFromPage)) {
  // The time and the process tell one View from another; a second page of
  // the same process in the same second counts on.
  static unsigned sequence = 0;
  char run[64];
  snprintf(run, sizeof run, "%llx%lx%x", static_cast<unsigned long long>(time(nullptr)),
           platform::processId(), sequence++);
  run_ = run;
}

ViewPage::~ViewPage() {
  if (finished_) return;
  for (size_t n = 0; n < chunkCount_; ++n) platform::removeFile(drawings_ + "/" + chunkName(n));
}

std::string ViewPage::chunkName(size_t n) const { return run_ + "-" + std::to_string(n) + ".js"; }

namespace {

// The text every drawings file begins with.
constexpr char DRAWINGS_START[] = "kestrinDrawings(";

bool isDrawingsFile(const std::string& path) {
  platform::File file(fopen(path.c_str(), "rb"));
  if (!file) return false;
  char head[sizeof DRAWINGS_START - 1];
  return fread(head, 1, sizeof head, file.get()) == sizeof head &&
         memcmp(head, DRAWINGS_START, sizeof head) == 0;
}

}  // namespace

// A name of the form "<hex digits>-<digits>.js" that is not this page's.
void ViewPage::removeEarlierDrawings() {
  platform::DirEntry entry;
  platform::SearchError error = platform::SearchError::None;
  platform::DirSearchHandle search =
      platform::findFirstEntry(drawings_ + "/*.js", entry, error);
  if (!search) return;
  std::vector<std::string> earlier;
  do {
    const std::string& name = entry.name;
    const size_t dash = name.find('-');
    if (dash == std::string::npos || dash == 0 || name.compare(0, dash + 1, run_ + "-") == 0) continue;
    bool ours = name.size() > dash + 4 && name.compare(name.size() - 3, 3, ".js") == 0;
    for (size_t i = 0; ours && i < dash; ++i) ours = std::isxdigit(static_cast<unsigned char>(name[i])) != 0;
    for (size_t i = dash + 1; ours && i < name.size() - 3; ++i) {
      ours = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
    }
    if (ours && (entry.attributes & platform::ATTR_DIRECTORY) == 0) earlier.push_back(name);
  } while (platform::findNextEntry(*search, entry));
  search.reset();
  // Only a drawings file View wrote goes: a plain file of this user's, with
  // no other name, that begins as every drawings file does. A file of the
  // same form that someone else put there stays.
  for (const std::string& name : earlier) {
    const std::string path = drawings_ + "/" + name;
    if (platform::isLeftBehindFile(path) && isDrawingsFile(path)) platform::removeFile(path);
  }
}

bool ViewPage::add(const ViewPageFootprint& fp, const std::string (&layers)[PLOT_LAYER_COUNT]) {
  const size_t index = count_++;
  // The index: the cell in the picture's units (y down), its file of
  // drawings, and what the details show.
  if (index > 0) index_ += ",\n";
  index_ += "[" + num(fp.x1) + "," + num(-fp.y2) + "," + num(fp.x2 - fp.x1) + "," +
            num(fp.y2 - fp.y1) + "," + std::to_string(chunkCount_) + "," +
            std::to_string(fp.pinCount) + "," + jsonText(fp.description) + ",\"" +
            unitName(fp.units) + "\"," + num(fp.width) + "," + num(fp.height) + "," +
            num(fp.labelX) + "," + num(-fp.labelY) + "]";
  const std::string label = xmlText(fp.label);
  names_ += "<div data-i=\"" + std::to_string(index) + "\">" + label + "</div>\n";

  chunk_ += inChunk_ == 0 ? "[" : ",\n[";
  chunk_ += std::to_string(index);
  for (const std::string& layer : layers) {
    chunk_ += ',';
    appendJsonText(chunk_, layer);
  }
  chunk_ += ",[";
  for (size_t p = 0; p < fp.pins.size(); ++p) {
    if (p > 0) chunk_ += ',';
    chunk_ += "[" + jsonText(fp.pins[p].name) + "," + num(fp.pins[p].x) + "," +
              num(-fp.pins[p].y) + "]";
  }
  chunk_ += "]]";
  ++inChunk_;
  if (chunk_.size() >= CHUNK_BYTES || inChunk_ >= CHUNK_FOOTPRINTS) return writeChunk();
  return true;
}

void ViewPage::setSheet(const std::string (&layers)[PLOT_LAYER_COUNT]) {
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) sheet_[layer] = layers[layer];
}

bool ViewPage::writeChunk() {
  if (inChunk_ == 0) return true;
  if (!folderMade_) {
    // The folder goes beside the page, in a directory that is there: a
    // missing one is not made for it.
    const std::string parent = platform::directoryPart(drawings_);
    if ((!parent.empty() && !platform::pathExists(parent)) ||
        !platform::makeDirectories(drawings_)) {
      out("\nUnable to create %s !\n", drawings_.c_str());
      return false;
    }
    folderMade_ = true;
  }
  const std::string path = drawings_ + "/" + chunkName(chunkCount_);
  const std::string text =
      DRAWINGS_START + std::to_string(chunkCount_) + ",[" + chunk_ + "]);\n";
  if (!writeWholeFile(path, text)) {
    out("\nUnable to write %s, no page made !\n", path.c_str());
    return false;
  }
  ++chunkCount_;
  chunk_.clear();
  inChunk_ = 0;
  return true;
}

bool ViewPage::finish(const std::string& title, const SvgCanvas::Window& window) {
  if (!writeChunk()) return false;
  std::string html;
  html.reserve(index_.size() + names_.size() + 65536);
  html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  html += "<title>" + xmlText(title) + "</title>\n<style>\n";
  html += VIEW_PAGE_STYLE;
  html += "</style>\n</head>\n<body>\n";
  html += "<aside id=\"side\">\n<h1>" + xmlText(title) + "</h1>\n";
  html += "<input id=\"search\" type=\"search\" placeholder=\"Name: A* or ?1 or a part\" "
          "autocomplete=\"off\" spellcheck=\"false\" aria-label=\"Search names\">\n";
  html += "<p id=\"count\" aria-live=\"polite\"></p>\n<fieldset id=\"layers\"><legend>Show</legend>";
  static const char* const switches[][2] = {
      {"Top", "Top"},           {"Inner", "Inner"},         {"Bottom", "Bottom"},
      {"Silk", "Silk"},         {"BSilk", "BSilk"},         {"Holes", "Holes"},
      {"centroid", "Centroid"}, {"glue", "Glue"},           {"selrect", "Selection rectangle"},
      {"names", "Names"}};
  for (const auto& s : switches) {
    html += std::string("<label class=\"sw-") + s[0] + "\"><input type=\"checkbox\" checked data-layer=\"" +
            s[0] + "\"> " + s[1] + "</label>";
  }
  html += "</fieldset>\n<div id=\"details\" hidden></div>\n";
  html += "<p class=\"keys\">Wheel or + and &minus; zoom, drag or arrows pan, 0 fits, "
          "/ searches, P shows the chosen footprint at true scale.</p>\n";
  // A list of plain blocks: hiding thousands of list items costs the browser
  // far more.
  html += "<div id=\"names\">\n" + names_ + "</div>\n</aside>\n";
  html += "<main id=\"view\" tabindex=\"0\">\n";
  html += "<svg id=\"sheet\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" +
          num(window.left) + " " + num(window.top) + " " + num(window.width) + " " +
          num(window.height) + "\" preserveAspectRatio=\"xMidYMid meet\">\n";
  html += "<rect id=\"Board\" x=\"" + num(window.left) + "\" y=\"" + num(window.top) +
          "\" width=\"" + num(window.width) + "\" height=\"" + num(window.height) + "\"/>\n";
  html += "<path id=\"Cells\" d=\"\"/>\n";
  for (int layer : VIEW_PAGE_ORDER) {
    html += std::string("<g id=\"") + plotLayerName(layer) +
            "\" fill=\"currentColor\" stroke=\"none\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\"><g class=\"sheet\">" +
            sheet_[layer] + "</g></g>\n";
  }
  html += "<g id=\"Labels\"></g>\n</svg>\n</main>\n";
  html += "<script type=\"application/json\" id=\"kestrin-data\">{\"drawings\":" +
          jsonText(drawingsFromPage_) + ",\"run\":\"" + run_ + "\",\"files\":" +
          std::to_string(chunkCount_) +
          ",\"window\":[" + num(window.left) + "," + num(window.top) + "," + num(window.width) +
          "," + num(window.height) + "],\"footprints\":[\n" + index_ + "]}</script>\n";
  html += "<script>\n";
  html += VIEW_PAGE_SCRIPT;
  html += "</script>\n</body>\n</html>\n";
  if (!writeWholeFile(page_, html)) {
    out("\nUnable to write %s, no page made !\n", page_.c_str());
    return false;
  }
  finished_ = true;
  removeEarlierDrawings();
  return true;
}
