// Rot: rotated copies of footprints.
#pragma once

#include "session/session.h"

// Turns (x, y) about the origin counter-clockwise by `radians`, in place.
void rotatePoint(double& x, double& y, double radians);

void rotCommand(Session& session, Words& words);
