#include "plot/gerber_primitives.h"

// Placeholder until the drawing primitives land.
void selectAperture(LayerFile&, int) {}
std::string formatCoordinates(double, double, int) { return ""; }
void flashAt(LayerFile&, double, double) {}
int drawLine(LayerFile&, double, double, double, double) { return 0; }
int drawRectangle(LayerFile&, double, double, double, double) { return 0; }
