// Test: loads another library and reports its errors and warnings.
#pragma once

#include "session/session.h"

void testCommand(Session& session, Words& words);
