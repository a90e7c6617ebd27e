// Rot: rotated copies of footprints.
#pragma once

#include "commands/session.h"

// atan(1) / 45, set once when the interpreter starts.
extern double DEG_TO_RAD;
void initDegToRad();

// Turns (x, y) about the origin counter-clockwise by `radians`, in place.
void rotatePoint(double& x, double& y, double radians);

void rotCommand(Session& session, Words& words);
