// Quit: ends the session, asking first when the library has unsaved changes.
#pragma once

#include "session/session.h"

void quitCommand(Session& session, Words& words);
