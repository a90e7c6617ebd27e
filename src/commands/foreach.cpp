/*
 * Starts a ForEach block: the lines up to End are captured first, then the directory list and the
 * command list are opened and the first item is fetched. Each failure after the start takes the
 * active state back.
 */
#include "commands/foreach.h"

#include <cstdio>

#include "library/console.h"
#include "platform/platform.h"
#include "session/block_source.h"

void endCommand(Session& session, Words&) { session.commandSource.reset(); }

void forCommand(Session& session, Words&) {
  if (session.forEachActive) {
    out("\n  Nested blocks not allowed");
    return;
  }
  if (!session.dirListValid) {
    out("\n  No valid directory list");
    return;
  }
  if (!session.captureBlock()) {
    out("\n  For Each list failure");
    return;
  }
  // Asked after the capture, so the block's lines are already consumed when the answer is no.
  if (!session.confirm("Run?")) return;
  session.forEachActive = true;
  session.dirListStream = openWorkFile(WorkFile::DirList);
  if (!session.dirListStream) {
    out("\n  Can't open dir list");
    session.forEachActive = false;
    return;
  }
  session.cmdListStream = openWorkFile(WorkFile::CmdList);
  if (!session.cmdListStream) {
    out("\n  Can't read Cmd list");
    endBlock(session);
    return;
  }
  session.dirListItemNumber = 0;
  // Without a first item the block ends at once.
  if (!nextDirListItem(session)) endBlock(session);
}
