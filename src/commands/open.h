// Open: another library becomes the open library.
#pragma once

#include "commands/session.h"

void openCommand(Session& session, Words& words);
