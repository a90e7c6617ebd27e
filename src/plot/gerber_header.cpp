#include "plot/gerber_header.h"

#include <ctime>
#include <memory>
#include <utility>

#include "library/calendar_names.h"
#include "library/console.h"
#include "library/version.h"
#include "platform/platform.h"
#include "plot/gerber_primitives.h"

namespace {

// The library's file name without its extension: cut at the last ".".
std::string baseName(const std::string& fileName) {
  // "a.b.fpl" gives "a.b"; a name without a dot is kept whole.
  size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// Macros go out ahead of the aperture definitions, which call them by name.
void writeMacros(FILE* file, const ApertureList& list) {
  if (list.needsRoundedRectangleMacro) {
    // Two crossed rectangles and four corner circles make the shape. For W 0.06, H 0.04 and R 0.01
    // they are 0.06 x 0.02 and 0.04 x 0.04, with circles 0.02 across centred at (±0.02, ±0.01).
    fprintf(file,
            "G04 Rounded Rectangle Macro, params: W/2, H/2, R *\n%%AMRNDREC*\n"
            "21,1,$1+$1,$2+$2-$3-$3,0,0,0*\n21,1,$1+$1-$3-$3,$2+$2,0,0,0*\n"
            "1,1,$3+$3,$1-$3,$2-$3*\n1,1,$3+$3,$3-$1,$2-$3*\n1,1,$3+$3,$1-$3,$3-$2*\n"
            "1,1,$3+$3,$3-$1,$3-$2*%%\n\n");
  }
  if (list.needsCentroidMacro) {
    fprintf(file,
            "G04 Centroid Macro *\n%%AMCENTROID*6,0,0,0.02,0.0005,0,1,0.0005,0.05656,45*%%\n\n");
  }
  if (list.needsAngleMacro) {
    // An arrow from the origin to 0.04 along +x, with a triangular head; each line takes the same
    // rotation about the origin, so the arrow turns as one.
    fprintf(file,
            "G04 Footprint Angle Pointer Macro - $1 = rotation angle *\n%%AMANGLE*\n"
            "20,1,0.0005,0,0,0.04,0,$1*\n20,1,0.0005,0.03,0.01,0.03,-0.01,$1*\n"
            "20,1,0.0005,0.03,0.01,0.04,0,$1*\n20,1,0.0005,0.03,-0.01,0.04,0,$1*%%\n\n");
  }
  if (list.needsGlueMacros) {
    fprintf(file,
            "G04 Glue Spot Macro - $1 = diameter *\n%%AMGLUE*\n"
            "6,0,0,$1,0.0005,0,1,0.0005,$1,0*\n6,0,0,$1,0.0005,0,1,0.0005,$1,45*%%\n\n"
            "G04 Default Glue Spot Macro *\n%%AMDGLUE*6,0,0,0.025,0.0005,0,1,0.0005,0.015,45*%%\n\n");
  }
}

}  // namespace

void writeApertureDefinition(FILE* file, const Aperture& aperture) {
  const int d = aperture.dcode;
  const double w = aperture.sizes[0];
  const double r = aperture.sizes[3];
  // An aperture's kind is the shape of the pad it flashes.
  const PadExtent extent = padExtent(static_cast<uint32_t>(aperture.kind), w,
                                     aperture.sizes[1] + aperture.sizes[2],
                                     aperture.orientation != 0);
  switch (aperture.kind) {
    case APERTURE_CIRCLE:
      fprintf(file, "%%ADD%2dC,%1.5lf*%%\n", d, w);
      break;
    case APERTURE_SQUARE:
      fprintf(file, "%%ADD%2dR,%1.5lfX%1.5lf*%%\n", d, w, w);
      break;
    case APERTURE_RECTANGLE:
      fprintf(file, "%%ADD%2dR,%1.5lfX%1.5lf*%%\n", d, extent.across, extent.up);
      break;
    case APERTURE_ROUNDED_RECTANGLE:
      fprintf(file, "%%ADD%2dRNDREC,%1.5lfX%1.5lfX%1.5lf*%%\n", d, extent.across / 2,
              extent.up / 2, r);
      break;
    case APERTURE_OBROUND:
      fprintf(file, "%%ADD%2dO,%1.5lfX%1.5lf*%%\n", d, extent.across, extent.up);
      break;
    case APERTURE_OCTAGON:
      // The octagon is given across its flats; the aperture wants the
      // diameter of the circle round it.
      fprintf(file, "%%ADD%2dP,%1.5lfX8X22.5*%%\n", d, w * OCTAGON_CORNER_FACTOR);
      break;
    case APERTURE_CENTROID:
      fprintf(file, "%%ADD%2dCENTROID*%%\n", d);
      break;
    case APERTURE_ANGLE_0:
    case APERTURE_ANGLE_0 + 1:
    case APERTURE_ANGLE_0 + 2:
    case APERTURE_ANGLE_0 + 3:
      fprintf(file, "%%ADD%2dANGLE,%1u*%%\n", d,
              static_cast<unsigned>(aperture.kind - APERTURE_ANGLE_0) * 90u);
      break;
    case APERTURE_GLUE:
      fprintf(file, "%%ADD%2dGLUE,%1.5lf*%%\n", d, w);
      break;
    case APERTURE_DEFAULT_GLUE:
      fprintf(file, "%%ADD%2dDGLUE*%%\n", d);
      break;
    default:
      break;
  }
}

// The directory is joined without a separator, so it must be empty or already end in one.
std::string layerFilePath(const PlotState& plot, int layer) {
  return plot.libraryDirectory + baseName(plot.libraryFileName) + "_" + plotLayerName(layer) +
         ".gbr";
}

ViewOutputPaths viewOutputPaths(const PlotState& plot) {
  const std::string base = baseName(plot.libraryFileName);
  ViewOutputPaths paths;
  paths.picture = plot.libraryDirectory + base + ".svg";
  paths.page = plot.libraryDirectory + base + ".html";
  paths.drawingsFromPage = base + "_view";
  paths.drawings = plot.libraryDirectory + paths.drawingsFromPage;
  return paths;
}

std::string viewFilePath(const PlotState& plot) { return viewOutputPaths(plot).picture; }

LayerFilesMade openLayerFiles(PlotState& plot) {
  for (LayerFile& layerFile : plot.layerFiles) layerFile = LayerFile();
  LayerFilesMade result;
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
    if (plot.apertureLists[layer].entries.empty()) continue;
    std::string path = layerFilePath(plot, layer);
    // The layer takes its name only once it is complete: a failed plot
    // leaves the layer files of an earlier one as they were (but where the
    // folder takes no new file, an earlier one is written in place).
    auto output = std::make_unique<platform::ReplacingFile>(
        path, platform::ReplacingFile::Mode::Text,
        platform::ReplacingFile::InPlace::WhenFolderRefuses);
    platform::File opened = output->takeStream();
    if (!opened) {
      out("\nUnable to create %s !\n", path.c_str());
      ++result.failed;
      continue;
    }
    out("  %-16s created\n", path.c_str());
    ++result.created;
    plot.layerFiles[layer].file = std::move(opened);
    plot.layerFiles[layer].output = std::move(output);
  }
  return result;
}

void writeLayerHeaders(PlotState& plot) {
  for (int layer = 0; layer < PLOT_LAYER_COUNT; ++layer) {
    LayerFile& layerFile = plot.layerFiles[layer];
    if (!layerFile.file) continue;
    FILE* file = layerFile.file.get();
    layerFile.formatOffset =
        writeGerberHeader(plot, file, std::string(plotLayerName(layer)) + " Layer");
    writeMacros(file, plot.apertureLists[layer]);
    for (const Aperture& aperture : plot.apertureLists[layer].entries) {
      writeApertureDefinition(file, aperture);
    }
    // Every draw is a straight line; the mode is set once, before the first.
    fprintf(file, "G01*\n");
  }
}

// Headers are written even when some layers failed to open; the counts cover opening only.
LayerFilesMade createLayerFiles(PlotState& plot) {
  const LayerFilesMade result = openLayerFiles(plot);
  writeLayerHeaders(plot);
  return result;
}

std::string gerberCommentText(const std::string& text) {
  std::string safe = text;
  for (char& c : safe) {
    // In Gerber "*" ends a block and "%" delimits a parameter, so either could cut the comment
    // short. "R*" becomes "R_".
    if (c == '*' || c == '%') c = '_';
  }
  return safe;
}

namespace {

// The coordinate format block, "%FSLAX<d><decimals>Y<d><decimals>*%": as
// long for every count of integer digits (2 to 6).
void writeCoordinateFormat(FILE* file, int integerDigits) {
  // Only the last digit of COORDINATE_FORMAT is used here; the integer digits come from the caller
  // and must be a single digit to keep the length fixed.
  const int decimals = COORDINATE_FORMAT % 10;
  fprintf(file, "%%FSLAX%d%dY%d%d*%%", integerDigits, decimals, integerDigits, decimals);
}

}  // namespace

// Returns where the format block starts, which varies with the length of the comment lines before
// it.
long writeGerberHeader(PlotState& plot, FILE* file, const std::string& title) {
  struct tm now = platform::localTime(time(nullptr));
  fprintf(file, "G04 Library plot for %s - %s *\n",
          gerberCommentText(plot.libraryFileName).c_str(), title.c_str());
  fprintf(file, "G04 Generated by Kestrin Ver %1.2lf%c at %s *\n\n", PROGRAM_VERSION,
          PROGRAM_RELEASE, formatPlotTime(now).c_str());
  // One parameter to a block, the coordinate format first: readers that
  // follow the current format take nothing else. Axis select, mirror,
  // offset and scale would only restate their defaults, and some readers
  // warn about each, so they are left out.
  const long formatOffset = ftell(file);
  writeCoordinateFormat(file, plot.coordinateIntegerDigits);
  fprintf(file, "\n%%MOIN*%%\n\n");
  return formatOffset;
}

bool rewriteCoordinateFormat(FILE* file, long offset, int integerDigits) {
  // Back to the end afterwards: that is where the file ends, also for one
  // written over an older and longer file.
  const long end = ftell(file);
  if (offset < 0 || end < 0 || fseek(file, offset, SEEK_SET) != 0) return false;
  writeCoordinateFormat(file, integerDigits);
  return fseek(file, end, SEEK_SET) == 0 && fflush(file) == 0 && ferror(file) == 0;
}

std::string formatPlotTime(const struct tm& t) {
  int hour = t.tm_hour;
  // Hours 0 and 12 both show as 12, so 0:05:09 reads "12:05:09am" and 13:05:09 reads "1:05:09pm".
  int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  char text[96];
  snprintf(text, sizeof text, "%1d:%02d:%02d%s on %s %s %2d, %4d", hour12, t.tm_min, t.tm_sec,
           hour < 12 ? "am" : "pm", weekdayName(t.tm_wday), monthName(t.tm_mon), t.tm_mday,
           t.tm_year + 1900);
  return text;
}
