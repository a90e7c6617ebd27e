// Prints a library as the program holds it (lengths in inches, angles in
// their stored form) as JSON, for test scripts that compare other programs'
// reading of exported files with ours. Test-only: not installed.
#include <cstdio>
#include <string>

#include "library/footprint.h"
#include "library/loader.h"

namespace {

// Returns the text with its surrounding quotes, so callers print it with a bare %s. The loop
// variable is unsigned so that bytes from 0x80 up compare as 128 to 255; as a signed char they
// would be negative and fall into the wrong range.
std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // Bytes as code points U+0000 to U+00FF: the script sees the raw bytes.
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Seventeen significant digits let a double survive the trip through text unchanged, so 0.1 prints
// as 0.10000000000000001.
void number(double value) { printf("%.17g", value); }

void pad(const Pad& p) {
  printf("{\"shape\": %u, \"connect\": %u, \"width\": ", p.shape, p.connect);
  number(p.width);
  printf(", \"len1\": ");
  number(p.len1);
  printf(", \"len2\": ");
  number(p.len2);
  printf(", \"radius\": ");
  number(p.radius);
  printf("}");
}

// Writes a key and an [x, y] pair with no braces or commas around them; the caller supplies those.
// The name is not escaped, so pass plain literals only.
void point(const char* name, double x, double y) {
  printf("\"%s\": [", name);
  number(x);
  printf(", ");
  number(y);
  printf("]");
}

void footprint(const Footprint& fp) {
  printf("{\"name\": %s, \"errors\": %u, \"flags\": %u, ", jsonString(fp.name).c_str(),
         fp.errorCount, fp.flags);
  printf("\"author\": %s, \"source\": %s, \"description\": %s, \"units\": %u, ",
         jsonString(fp.author).c_str(), jsonString(fp.source).c_str(),
         jsonString(fp.description).c_str(), fp.units);
  printf("\"centroidType\": %u, \"centroidAngle\": %u, ", fp.centroidType, fp.centroidAngle);
  point("centroid", fp.centroidX, fp.centroidY);
  printf(", \"refWidth\": ");
  number(fp.refWidth);
  printf(", \"valueHeight\": ");
  number(fp.valueHeight);
  printf(", \"valueWidth\": ");
  number(fp.valueWidth);
  printf(", \"valueAngle\": %u, ", fp.valueAngle);
  printf("\"selRect\": [");
  for (int i = 0; i < 4; ++i) {
    if (i) printf(", ");
    number(fp.selRect[i]);
  }
  printf("], ");
  point("ref", fp.refX, fp.refY);
  printf(", \"refAngle\": %u, \"refHeight\": ", fp.refAngle);
  number(fp.refHeight);
  printf(", ");
  point("value", fp.valueX, fp.valueY);
  printf(",\n  \"texts\": [");
  // The separator goes before every element but the first, so an empty list prints as [] and no
  // trailing comma appears. The lists below work the same way.
  for (size_t i = 0; i < fp.texts.size(); ++i) {
    const FootprintText& t = fp.texts[i];
    printf("%s{\"text\": %s, ", i ? ", " : "", jsonString(t.text).c_str());
    point("at", t.x, t.y);
    printf(", \"angle\": %u, \"height\": ", t.angle);
    number(t.height);
    printf(", \"strokeWidth\": ");
    number(t.strokeWidth);
    printf(", \"mirror\": %u, \"tag\": %u}", t.mirror, t.tag);
  }
  printf("],\n  \"glue\": [");
  for (size_t i = 0; i < fp.glueSpots.size(); ++i) {
    printf("%s{", i ? ", " : "");
    point("at", fp.glueSpots[i].x, fp.glueSpots[i].y);
    printf(", \"diameter\": ");
    number(fp.glueSpots[i].diameter);
    printf(", \"tag\": %u}", fp.glueSpots[i].tag);
  }
  printf("],\n  \"polylines\": [");
  for (size_t i = 0; i < fp.polylines.size(); ++i) {
    const Polyline& line = fp.polylines[i];
    printf("%s{", i ? ", " : "");
    point("start", line.x, line.y);
    printf(", \"width\": ");
    number(line.width);
    printf(", \"closed\": %u, \"closeStyle\": %u, \"corners\": [", line.closed, line.closeStyle);
    // Each corner is a triple [x, y, sideStyle], while the start point above is a plain pair.
    for (size_t c = 0; c < line.corners.size(); ++c) {
      printf("%s[", c ? ", " : "");
      number(line.corners[c].x);
      printf(", ");
      number(line.corners[c].y);
      printf(", %u]", line.corners[c].sideStyle);
    }
    printf("]}");
  }
  printf("],\n  \"pins\": [");
  for (size_t i = 0; i < fp.pins.size(); ++i) {
    const Pin& pin = fp.pins[i];
    printf("%s\n    {\"name\": %s, \"hole\": ", i ? "," : "", jsonString(pin.name).c_str());
    number(pin.holeDiameter);
    printf(", ");
    point("at", pin.x, pin.y);
    printf(", \"angle\": %u, \"has\": [%u, %u, %u], \"flags\": %u, \"pads\": [", pin.angle,
           pin.hasTopPad, pin.hasInnerPad, pin.hasBottomPad, pin.flags);
    // Every slot is written whatever the "has" values say, so a pad's position in the array is its
    // slot index.
    for (int s = 0; s < PAD_SLOT_COUNT; ++s) {
      if (s) printf(", ");
      pad(pin.pads[s]);
    }
    printf("]}");
  }
  printf("]}");
}

}  // namespace

// Exit status is 2 for wrong usage, 1 for a failed load and 0 for success. Messages share stdout
// with the JSON, so check the status before parsing.
int main(int argc, char** argv) {
  if (argc != 2) {
    printf("usage: %s library.fpl\n", argv[0]);
    return 2;
  }
  std::string path = argv[1];
  Library library;
  if (loadLibrary(path, library) < 0) {
    printf("cannot read %s\n", argv[1]);
    return 1;
  }
  // The name is relative to the working directory, and the result is ignored because the file may
  // not exist. A failed load returns earlier and leaves it in place.
  remove("KestrinErrList.txt");
  printf("[");
  for (size_t i = 0; i < library.footprints.size(); ++i) {
    printf("%s\n", i ? "," : "");
    footprint(*library.footprints[i]);
  }
  printf("]\n");
  return 0;
}
