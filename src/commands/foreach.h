// Scripts' End and ForEach blocks: For has the lines up to End stored in the
// command list (the session's captureBlock) and then runs them once per
// directory-list item, with "$", "@" and "#" replaced by the item, the item
// without extension and its number.
#pragma once

#include <string>

#include "session/session.h"

void forCommand(Session& session, Words& words);
void endCommand(Session& session, Words& words);

// Advances to the next directory-list item; false (and the list closed) at
// its end.
bool nextDirListItem(Session& session);

// The next line of the running block with the substitutions made; false when
// the block has ended (its streams are closed then).
bool nextBlockLine(Session& session, std::string& line);

// A directory-list line as an item: double quotes, CR and LF left out, the
// result quoted when it contains a blank, at most 255 characters with its
// quotes.
std::string makeDirListItem(const std::string& listLine);

// A stored block line with "$", "@" and "#" replaced, cut at 255 characters
// and at its first LF or CR.
std::string substituteBlockLine(const std::string& stored, const std::string& item,
                                unsigned itemNumber);
