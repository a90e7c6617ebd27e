// Quit: ends the session, asking first when the library has unsaved changes.
#pragma once

#include "commands/session.h"

void quitCommand(Session& session, Words& words);
