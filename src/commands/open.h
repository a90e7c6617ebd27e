// Open: another library becomes the open library.
#pragma once

#include "session/session.h"

void openCommand(Session& session, Words& words);
