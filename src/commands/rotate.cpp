#include "commands/rotate.h"

#include <cmath>

double DEG_TO_RAD = 0;
void initDegToRad() { DEG_TO_RAD = atan(1.0) / 45.0; }
// Placeholder until Rot lands.
void rotatePoint(double&, double&, double) {}
void rotCommand(Session&, Words&) {}
