// A running ForEach block as a source of command lines: the stored lines of
// the command list, once per directory-list item, with "$", "@" and "#"
// replaced by the item, the item without extension and its number. For
// starts a block (commands/foreach.cpp); the shell's line sources read it.
#pragma once

#include <string>

#include "session/session.h"

// Advances to the next directory-list item; false (and the list closed) at
// its end.
bool nextDirListItem(Session& session);

// Ends the running block: both lists closed, the ForEach state cleared.
void endBlock(Session& session);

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
