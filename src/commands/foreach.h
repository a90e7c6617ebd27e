// Scripts' End and ForEach blocks: For has the lines up to End stored in the
// command list (the session's captureBlock) and then starts the block, whose
// lines the shell reads through session/block_source.h once per
// directory-list item.
#pragma once

#include "session/session.h"

void forCommand(Session& session, Words& words);
void endCommand(Session& session, Words& words);
