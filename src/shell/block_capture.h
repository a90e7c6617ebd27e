// Storing a ForEach block: the lines after For, up to End, read from the
// script or the keyboard (with the "Build>" prompt) into the command list.
#pragma once

#include "session/session.h"

// False when the command list cannot be created or written completely.
bool captureBlock(Session& session);
