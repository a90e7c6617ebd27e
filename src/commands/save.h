// Save and Save As.
#pragma once

#include "session/session.h"

void saveCommand(Session& session, Words& words);
