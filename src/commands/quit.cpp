/*
 * Asks for confirmation only when a changed library has entries, and flushes output before
 * requesting the quit.
 */
#include "commands/quit.h"

#include "library/console.h"

void quitCommand(Session& session, Words&) {
  const Library& library = session.openLibrary;
  if (library.changed && library.count() >= 1 &&
      !session.confirm("Library changed, really quit?")) {
    return;
  }
  outFlush();
  session.quitRequested = true;
}
