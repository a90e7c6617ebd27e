#include "plot/stroke_text.h"

// Placeholder until stroke text lands.
int drawText(LayerFile&, const StrokeFont&, const char*, double, int, int, double, double) {
  return 0;
}
