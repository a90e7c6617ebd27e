/*
 * Turns the drawing of a plot into one SVG picture, with a group of elements for each layer. On a
 * layer, an aperture is selected first; lines then gather in an open path, and flashes are
 * appended as finished elements. Whatever needs the finished text ends the open path first. Large
 * text moves to a temporary file, and bounds grow with the drawing, so the picture's window is
 * known only at the end, when the layers are copied out between the head and the footprint cells
 * and legend. Coordinates stay in inches with y upwards until they are written, where y changes
 * sign.
 */
#include "plot/svg_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "library/text_encoding.h"

namespace {

// Thin lines of the marker apertures (centroid, angle pointer, glue spots),
// as their macros in the Gerber files draw them.
constexpr double MARKER_LINE = 0.0005;
constexpr double CENTROID_DIAMETER = 0.02;
// Longer than the ring is wide, so flashReach measures the cross here. Turned by 45 degrees, its
// ends lie about 0.02 from the centre in both x and y.
constexpr double CENTROID_CROSS = 0.05656;
// This ring is wider than its cross, so here flashReach measures the ring.
constexpr double DEFAULT_GLUE_RING = 0.025;
constexpr double DEFAULT_GLUE_CROSS = 0.015;
// A layer keeps this much of its elements in memory before it moves them to
// its spill file.
constexpr size_t SPILL_SIZE = 1u << 22;

// Copper is half transparent, so that pads on both sides show where they
// overlap.
double layerOpacity(int layer) {
  switch (layer) {
    case LAYER_TOP:
    case LAYER_BOTTOM: return 0.65;
    case LAYER_INNER: return 0.5;
    default: return 1.0;
  }
}

// Space round the drawing, in inches.
constexpr double PICTURE_MARGIN = 0.1;
constexpr double LEGEND_SWATCH = 0.08;
constexpr double LEGEND_STEP = 0.45;
constexpr double LEGEND_DROP = 0.18;  // below the drawing
constexpr double LEGEND_FONT = 0.06;

// SVG's y runs downwards, so y is negated here, after any turning has been done with y upwards.
std::string point(double x, double y) { return svgNumber(x) + "," + svgNumber(-y); }

std::string attr(const char* name, double value) {
  return std::string(" ") + name + "=\"" + svgNumber(value) + "\"";
}

// An axis-parallel rectangle centred at (x, y); corners rounded by `r`.
std::string centredRect(double x, double y, double w, double h, double r = 0) {
  w = std::fabs(w);
  h = std::fabs(h);
  // An SVG rectangle is placed by its upper left corner. Centred at y = 2 with a height of 0.5,
  // the upper edge is at 2.25 and is written as -2.25.
  std::string e = "<rect" + attr("x", x - w / 2) + attr("y", -(y + h / 2)) + attr("width", w) +
                  attr("height", h);
  if (r > 0) e += attr("rx", r) + attr("ry", r);
  return e + "/>";
}

std::string circle(double x, double y, double diameter) {
  return "<circle" + attr("cx", x) + attr("cy", -y) + attr("r", std::fabs(diameter) / 2) + "/>";
}

// A straight bar of the given width with square-cut ends, turned about
// (x, y) by `degrees`.
std::string bar(double x, double y, double x1, double y1, double x2, double y2, double degrees,
                double width, const char* mark) {
  // The turn is counter-clockwise with y upwards: the end (0.04, 0) at 90 degrees becomes (0,
  // 0.04), which point writes as -0.04, up the picture. The element states its own fill, stroke
  // and line cap because the layer's group sets a filled shape, no stroke and round caps.
  const double a = degrees * DEG_TO_RAD, c = std::cos(a), s = std::sin(a);
  return std::string("<path class=\"") + mark +
         "\" fill=\"none\" stroke=\"currentColor\" stroke-linecap=\"butt\"" +
         attr("stroke-width", width) + " d=\"M" + point(x + x1 * c - y1 * s, y + x1 * s + y1 * c) +
         "L" + point(x + x2 * c - y2 * s, y + x2 * s + y2 * c) + "\"/>";
}

// A ring of `diameter` outside, one marker line thick, and a cross of two
// marker lines `cross` long, turned by `degrees`; its elements are of the
// class `mark` ("centroid", "glue"), so that a page can show or hide them.
std::string moire(double x, double y, double diameter, double cross, double degrees,
                  const char* mark) {
  // SVG centres a stroke on the radius, so half a line is taken off to keep the outer edge at
  // `diameter`: 0.02 gives 0.01 - 0.00025 = 0.00975. A ring thinner than the line would get a
  // negative radius, which SVG does not allow, hence the floor of 0.
  std::string e = std::string("<circle class=\"") + mark +
                  "\" fill=\"none\" stroke=\"currentColor\"" + attr("stroke-width", MARKER_LINE) +
                  attr("cx", x) + attr("cy", -y) +
                  attr("r", std::max(0.0, diameter / 2 - MARKER_LINE / 2)) + "/>";
  e += bar(x, y, -cross / 2, 0, cross / 2, 0, degrees, MARKER_LINE, mark);
  e += bar(x, y, 0, -cross / 2, 0, cross / 2, degrees, MARKER_LINE, mark);
  return e;
}

// How far from its centre an aperture's flash reaches at most.
double flashReach(const Aperture& aperture) {
  const double w = std::fabs(aperture.sizes[0]);
  const double l = std::fabs(aperture.sizes[1] + aperture.sizes[2]);
  switch (aperture.kind) {
    case APERTURE_CIRCLE: return w / 2;
    case APERTURE_OCTAGON: return w * OCTAGON_CORNER_FACTOR / 2;
    case APERTURE_CENTROID: return CENTROID_CROSS / 2;
    case APERTURE_GLUE: return w / 2;
    case APERTURE_DEFAULT_GLUE: return DEFAULT_GLUE_RING / 2;
    default:
      // The arrow's tip is 0.04 from the centre and its line adds half a width, so 0.045 covers it
      // at every turn. It must grow if the arrow in SvgLayer::flash does.
      if (aperture.kind >= APERTURE_ANGLE_0 && aperture.kind < APERTURE_ANGLE_0 + 4) return 0.045;
      // Half the diagonal holds whichever way the pad lies: 0.03 by 0.04 gives 0.025, a little
      // more than the 0.02 it needs. The corner size is added because circles in the corners can
      // stick out when it does not fit the pad.
      return std::hypot(w, l) / 2 + std::fabs(aperture.sizes[3]);
  }
}

}  // namespace

const char* const SVG_BOARD_COLOUR = "#12202a";

// The copper seen from the top, then the silkscreens, the holes last in the
// board's colour.
const int SVG_DRAWING_ORDER[PLOT_LAYER_COUNT] = {LAYER_BOTTOM, LAYER_INNER, LAYER_TOP,
                                                 LAYER_BSILK,  LAYER_SILK,  LAYER_HOLES};

const char* svgLayerColour(int plotLayer) {
  switch (plotLayer) {
    case LAYER_TOP: return "#e8312a";
    case LAYER_INNER: return "#e6a817";
    case LAYER_BOTTOM: return "#2f6fe8";
    case LAYER_SILK: return "#f2f2ea";
    case LAYER_BSILK: return "#c59cf0";
    // The holes take this branch: in the board's colour they look cut through the copper beneath
    // them.
    default: return SVG_BOARD_COLOUR;
  }
}

std::string svgNumber(double value) {
  if (!std::isfinite(value)) return "0";
  // Whole millionths, rounded half away from zero as the Gerber coordinates
  // are; beyond what 64 bits hold, printf's digits.
  const double scaled = value * 1e6;
  // The limit lies just under 2^63, about 9.22e18, so llround below cannot overflow.
  if (std::fabs(scaled) >= 9e18) {
    // The largest double has 309 digits before the point; with the sign, the point and six
    // decimals it fits.
    char text[400];
    snprintf(text, sizeof text, "%.6f", value);
    return text;
  }
  long long n = std::llround(scaled);
  // Tiny negative values end here too, so "-0" is never written.
  if (n == 0) return "0";
  char text[32];
  char* end = text + sizeof text;
  char* p = end;
  unsigned long long magnitude = n < 0 ? 0ULL - static_cast<unsigned long long>(n)
                                       : static_cast<unsigned long long>(n);
  unsigned long long fraction = magnitude % 1000000ULL;
  unsigned long long whole = magnitude / 1000000ULL;
  // Digits are written from the last to the first. For -0.05 the fraction 50000 loses its four
  // trailing zeros and becomes 5 with two digits left; these give "05", then come the point, the
  // whole part 0 and the sign. The count of digits keeps the zeros that lead the fraction.
  if (fraction != 0) {
    int digits = 6;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    for (int i = 0; i < digits; ++i) {
      *--p = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    *--p = '.';
  }
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (n < 0) *--p = '-';
  return std::string(p, static_cast<size_t>(end - p));
}

std::string xmlText(const std::string& text) {
  std::string out;
  for (char ch : textToUtf8(text)) {
    // Escaping byte by byte works on UTF-8, since the bytes of its longer characters are all 0x80
    // or above and match none of these cases. XML 1.0 forbids most control characters even when
    // escaped, so they become question marks, carriage returns included.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
      out += '?';
    } else {
      out += ch;
    }
  }
  return out;
}

void SvgBounds::add(double x, double y, double reach) {
  // One infinite or NaN value would spoil the window of the whole picture, so such a point is left
  // out.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(reach)) return;
  // The first point replaces whatever the limits held; the reach is then added below as for later
  // points.
  if (empty) {
    minX = maxX = x;
    minY = maxY = y;
    empty = false;
  }
  minX = std::min(minX, x - reach);
  maxX = std::max(maxX, x + reach);
  minY = std::min(minY, y - reach);
  maxY = std::max(maxY, y + reach);
}

void SvgBounds::add(const SvgBounds& other) {
  // The limits of empty bounds mean nothing and would stretch these.
  if (other.empty) return;
  add(other.minX, other.minY, 0);
  add(other.maxX, other.maxY, 0);
}

void SvgLayer::select(const Aperture& aperture) {
  // Apertures are told apart by D-code alone. Selecting the same one again keeps the path open, so
  // lines go on joining.
  if (selected_ && aperture.dcode == aperture_.dcode) return;
  // Must come before the aperture changes: endPath takes the stroke width from the old one.
  endPath();
  aperture_ = aperture;
  selected_ = true;
}

// Lines drawn with one aperture share a path element, which is written only here. Code that reads
// or adds to text_ has to call this first, or the lines would be missing or out of order.
void SvgLayer::endPath() {
  if (path_.empty()) return;
  text_ += "<path fill=\"none\" stroke=\"currentColor\"" +
           attr("stroke-width", std::fabs(aperture_.sizes[0])) + " d=\"" + path_ + "\"/>\n";
  path_.clear();
  spillWhenLarge();
}

void SvgLayer::spillWhenLarge() {
  // After a failed write nothing more is spilled: the spill file is incomplete, and copyTo reports
  // the failure.
  if (text_.size() < SPILL_SIZE || spillFailed_) return;
  if (!spill_) spill_.reset(std::tmpfile());
  if (!spill_) return;  // kept in memory instead
  if (fwrite(text_.data(), 1, text_.size(), spill_.get()) != text_.size()) spillFailed_ = true;
  // What takeRecent has not handed out yet would vanish with text_, so it moves to recent_ first.
  // recentFrom_ is an offset into text_ and starts again at 0 with it.
  if (keepRecent_) recent_.append(text_, recentFrom_, std::string::npos);
  recentFrom_ = 0;
  text_.clear();
}

std::string SvgLayer::takeRecent() {
  // Ending the path may spill, which adds to recent_, so it has to come before recent_ is taken.
  endPath();
  std::string recent = std::move(recent_);
  recent_.clear();
  // The spilled part is older and goes first. If 60 of 100 characters were taken before, the last
  // 40 are added, and the next call starts at 100.
  recent.append(text_, recentFrom_, std::string::npos);
  recentFrom_ = text_.size();
  return recent;
}

bool SvgLayer::copyTo(FILE* file) {
  endPath();
  bool ok = !spillFailed_;
  if (spill_ && ok) {
    // Stdio needs a flush or a seek between writing a stream and reading it. The spill file holds
    // the older elements, so it is copied before text_ to keep the drawing order.
    ok = fflush(spill_.get()) == 0 && fseek(spill_.get(), 0, SEEK_SET) == 0;
    char block[1 << 16];
    size_t n;
    while (ok && (n = fread(block, 1, sizeof block, spill_.get())) > 0) {
      ok = fwrite(block, 1, n, file) == n;
    }
    ok = ok && ferror(spill_.get()) == 0;
  }
  return ok && fwrite(text_.data(), 1, text_.size(), file) == text_.size();
}

const std::string& SvgLayer::elements() {
  endPath();
  // Only the elements still in memory; those already spilled are not among them. The reference
  // shows later changes to the layer.
  return text_;
}

void SvgLayer::flash(double x, double y) {
  if (!selected_) return;
  endPath();
  const Aperture& a = aperture_;
  const double w = a.sizes[0];
  // An aperture's kind is the shape of the pad it flashes.
  const PadExtent extent =
      padExtent(static_cast<uint32_t>(a.kind), w, a.sizes[1] + a.sizes[2], a.orientation != 0);
  const double across = extent.across, up = extent.up;
  switch (a.kind) {
    case APERTURE_CIRCLE: text_ += circle(x, y, w); break;
    case APERTURE_SQUARE: text_ += centredRect(x, y, w, w); break;
    case APERTURE_RECTANGLE: text_ += centredRect(x, y, across, up); break;
    case APERTURE_OBROUND:
      text_ += centredRect(x, y, across, up, std::min(std::fabs(across), std::fabs(up)) / 2);
      break;
    case APERTURE_ROUNDED_RECTANGLE: {
      const double hx = across / 2, hy = up / 2, r = a.sizes[3];
      // SVG would cut a corner radius down to half the side, giving another shape than the macro.
      // With sides of 0.06 and 0.04 and r = 0.03, the limit is 0.02, so the parts are drawn one by
      // one; centredRect drops the sign of the side that comes out as -0.02.
      if (r >= 0 && r <= std::min(hx, hy)) {
        text_ += centredRect(x, y, across, up, r);
      } else {
        // The macro's own parts: two crossed bars and a circle in each corner.
        text_ += centredRect(x, y, 2 * hx, 2 * hy - 2 * r);
        text_ += centredRect(x, y, 2 * hx - 2 * r, 2 * hy);
        for (int sx = -1; sx <= 1; sx += 2) {
          for (int sy = -1; sy <= 1; sy += 2) {
            text_ += circle(x + sx * (hx - r), y + sy * (hy - r), 2 * r);
          }
        }
      }
      break;
    }
    case APERTURE_OCTAGON: {
      const double radius = std::fabs(w) * OCTAGON_CORNER_FACTOR / 2;
      text_ += "<polygon points=\"";
      for (int k = 0; k < 8; ++k) {
        // Starting at 22.5 degrees turns sides, not corners, towards the axes.
        const double angle = (22.5 + 45.0 * k) * DEG_TO_RAD;
        if (k > 0) text_ += ' ';
        text_ += point(x + radius * std::cos(angle), y + radius * std::sin(angle));
      }
      text_ += "\"/>";
      break;
    }
    case APERTURE_CENTROID: text_ += moire(x, y, CENTROID_DIAMETER, CENTROID_CROSS, 45, "centroid"); break;
    case APERTURE_GLUE:
      // Two crosses 45 degrees apart make a star of eight arms; both calls draw the same ring.
      text_ += moire(x, y, w, w, 0, "glue");
      text_ += moire(x, y, w, w, 45, "glue");
      break;
    case APERTURE_DEFAULT_GLUE:
      text_ += moire(x, y, DEFAULT_GLUE_RING, DEFAULT_GLUE_CROSS, 45, "glue");
      break;
    default:
      if (a.kind >= APERTURE_ANGLE_0 && a.kind < APERTURE_ANGLE_0 + 4) {
        // An arrow along the footprint's angle: a shaft, a cross bar and two
        // head strokes.
        const double turn = 90.0 * (a.kind - APERTURE_ANGLE_0);
        text_ += bar(x, y, 0, 0, 0.04, 0, turn, MARKER_LINE, "centroid");
        text_ += bar(x, y, 0.03, 0.01, 0.03, -0.01, turn, MARKER_LINE, "centroid");
        text_ += bar(x, y, 0.03, 0.01, 0.04, 0, turn, MARKER_LINE, "centroid");
        text_ += bar(x, y, 0.03, -0.01, 0.04, 0, turn, MARKER_LINE, "centroid");
      } else {
        // An unknown kind adds no element and leaves the bounds alone, though the open path has
        // been ended.
        return;
      }
  }
  text_ += '\n';
  bounds_.add(x, y, flashReach(a));
  spillWhenLarge();
}

int SvgLayer::line(double x1, double y1, double x2, double y2) {
  if (!selected_) return 0;
  // As on a plotter, a line ending where the pen stands is drawn backwards,
  // so the path goes on instead of starting again.
  if (!path_.empty() && x2 == lastX_ && y2 == lastY_) {
    // With the pen at (1, 0), a line from (2, 0) to (1, 0) only adds "L2,0" to the path.
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (path_.empty() || x1 != lastX_ || y1 != lastY_) path_ += "M" + point(x1, y1);
  path_ += "L" + point(x2, y2);
  lastX_ = x2;
  lastY_ = y2;
  // Round caps reach half the line's width beyond its ends.
  const double reach = std::fabs(aperture_.sizes[0]) / 2;
  bounds_.add(x1, y1, reach);
  bounds_.add(x2, y2, reach);
  return 1;
}

int SvgLayer::rectangle(double x1, double y1, double x2, double y2) {
  // With the corners in order, the sides run counter-clockwise from the lower left, each starting
  // where the one before ended, so they join in one path. The exception is a pen already standing
  // at the lower right: line then draws the first side backwards and the second needs a new move.
  // With no aperture selected the first call returns 0 and the rest are skipped.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  int result = line(x1, y1, x2, y1);
  if (result > 0) result = line(x2, y1, x2, y2);
  if (result > 0) result = line(x2, y2, x1, y2);
  if (result > 0) result = line(x1, y2, x1, y1);
  return result;
}

SvgCanvas::SvgCanvas() : layers_(PLOT_LAYER_COUNT) {}

void SvgCanvas::keepRecent() {
  for (SvgLayer& layer : layers_) layer.keepRecent();
}

SvgCanvas::Window SvgCanvas::window() {
  Window w;
  SvgBounds& drawn = w.drawn;
  for (const SvgLayer& layer : layers_) drawn.add(layer.bounds());
  // An empty plot still gets a window, around the origin.
  if (drawn.empty) drawn.add(0, 0, 0);
  w.left = drawn.minX - PICTURE_MARGIN;
  // The legend's row may be wider than a small sheet.
  const double right = std::max(drawn.maxX, drawn.minX + LEGEND_STEP * PLOT_LAYER_COUNT) +
                       PICTURE_MARGIN;
  const double top = drawn.maxY + PICTURE_MARGIN;
  w.legendY = drawn.minY - LEGEND_DROP;
  const double bottom = w.legendY - PICTURE_MARGIN;
  // Only here does y turn over. A drawing from (0, 0) to (1, 1) has left -0.1 and, as six legend
  // steps take 2.7, right 2.8, so its width is 2.9; top 1.1 and bottom -0.28 make the height 1.38,
  // and w.top is -1.1.
  w.top = -top;
  w.width = right - w.left;
  w.height = top - bottom;
  return w;
}

bool SvgCanvas::write(FILE* file, const std::string& title) {
  for (SvgLayer& layer : layers_) layer.elements();
  const Window box = window();
  const SvgBounds& drawn = box.drawn;
  const double left = box.left, top = -box.top, legendY = box.legendY;
  const double width = box.width, height = box.height;

  std::string head;
  head += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // The size in inches and the viewBox use the same numbers, so one SVG unit is one inch.
  head += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
          svgNumber(width) + "in\" height=\"" + svgNumber(height) + "in\" viewBox=\"" +
          svgNumber(left) + " " + svgNumber(-top) + " " + svgNumber(width) + " " +
          svgNumber(height) + "\">\n";
  head += "<title>" + xmlText(title) + "</title>\n";
  head += "<rect id=\"Board\"" + attr("x", left) + attr("y", -top) + attr("width", width) +
          attr("height", height) + " fill=\"" + SVG_BOARD_COLOUR + "\"/>\n";
  bool ok = fputs(head.c_str(), file) >= 0;

  for (int layer : SVG_DRAWING_ORDER) {
    std::string open = std::string("<g id=\"") + plotLayerName(layer) + "\" color=\"" +
                       svgLayerColour(layer) +
                       "\" fill=\"currentColor\" stroke=\"none\" stroke-linecap=\"round\" "
                       "stroke-linejoin=\"round\"";
    // Set on the group, the opacity applies to the layer as a whole: elements that overlap within
    // it do not darken each other, only other layers show through.
    if (layerOpacity(layer) < 1) open += attr("opacity", layerOpacity(layer));
    open += ">\n";
    // The write stands before `ok` in the condition, so the rest is still written after a failure
    // and the failure is remembered.
    ok = fputs(open.c_str(), file) >= 0 && ok;
    ok = layers_[static_cast<size_t>(layer)].copyTo(file) && ok;
    ok = fputs("</g>\n", file) >= 0 && ok;
  }

  // Hovering anywhere over a footprint's cell shows its title; the cells
  // themselves are not painted.
  std::string cells = "<g id=\"Footprints\" fill=\"none\" stroke=\"none\" pointer-events=\"all\">\n";
  for (const SvgCell& cell : cells_) {
    cells += "<g><title>" + xmlText(cell.title) + "</title><rect" + attr("x", cell.x1) +
             attr("y", -cell.y2) + attr("width", cell.x2 - cell.x1) +
             attr("height", cell.y2 - cell.y1) + "/></g>\n";
    // Cells go out in blocks of about 64 KB to keep memory small on large plots; the remainder
    // follows after the loop.
    if (cells.size() > (1u << 16)) {
      ok = fwrite(cells.data(), 1, cells.size(), file) == cells.size() && ok;
      cells.clear();
    }
  }
  cells += "</g>\n";

  std::string legend = "<g id=\"Legend\" font-family=\"sans-serif\"" +
                       attr("font-size", LEGEND_FONT) + ">\n";
  double x = drawn.minX;
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
    const bool hole = layer == LAYER_HOLES;
    // The swatch stands on the baseline of its label, at legendY. The one for holes has the
    // board's colour and would be invisible without an outline.
    legend += "<rect" + attr("x", x) + attr("y", -legendY - LEGEND_SWATCH) +
              attr("width", LEGEND_SWATCH) + attr("height", LEGEND_SWATCH) + " fill=\"" +
              svgLayerColour(layer) + "\"" + (hole ? " stroke=\"#9aa5ad\"" : "") +
              (hole ? attr("stroke-width", 0.008) : "") + "/>";
    legend += "<text" + attr("x", x + LEGEND_SWATCH * 1.5) + attr("y", -legendY) +
              " fill=\"#c8d0d4\">" + plotLayerName(layer) + "</text>\n";
    x += LEGEND_STEP;
  }
  legend += "</g>\n</svg>\n";
  // The cells have to go first, since the legend's text also closes the document.
  ok = fwrite(cells.data(), 1, cells.size(), file) == cells.size() && ok;
  ok = fwrite(legend.data(), 1, legend.size(), file) == legend.size() && ok;
  // The file is not flushed here, so an error in what stdio still buffers shows only when the
  // caller flushes or closes it.
  return ok;
}
