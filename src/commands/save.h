// Save and Save As.
#pragma once

#include "commands/session.h"

void saveCommand(Session& session, Words& words);
