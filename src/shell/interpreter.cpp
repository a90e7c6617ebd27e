/*
 * Runs a session as a loop that fetches a line, lets the optional filter judge it, cuts the
 * comment, splits the rest into words and runs the table row the first word selects. The callbacks
 * are connected before the first line is read, since commands may need them.
 */
#include "shell/interpreter.h"

#include <cstdio>
#include <new>

#include "library/console.h"
#include "shell/block_capture.h"
#include "shell/command_table.h"
#include "shell/line_source.h"

namespace {

// One line of the main loop: comment cut, echo, split, run.
void runCommandLine(Session& session, const std::string& line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return;
  std::string command = line.substr(start);
  // The cut ignores quotes, so a ';' inside a quoted word also starts a comment.
  size_t comment = command.find(';');
  if (comment != std::string::npos) command.resize(comment);
  if (command.empty()) return;
  if (session.scriptRunning() || session.forEachActive) {
    out("\n\n%s-> %s\n", session.forEachActive ? "For" : "Script", command.c_str());
  }
  Words words = splitArguments(command);
  if (words.empty()) return;
  const Command* found = findCommand(words[0]);
  if (!found) {
    out("\n   %s ?", words[0].c_str());
    return;
  }
  runCommand(session, *found, words);
}

}  // namespace

void runCommand(Session& session, const Command& command, Words& words) {
  try {
    command.run(session, words);
  } catch (const std::bad_alloc&) {
    // What the command had not finished is dropped; the session and its
    // library go on.
    out("\n  Out of memory, command abandoned\n");
  }
}

void connectSession(Session& session) {
  if (!session.confirm) {
    // The callback holds the session by reference, so the session must stay in place while it can
    // be called.
    session.confirm = [&session](const std::string& question) {
      return confirmQuestion(session, question);
    };
  }
  if (!session.captureBlock) session.captureBlock = [&session] { return captureBlock(session); };
}

void runSession(Session& session, const LineFilter& admit) {
  connectSession(session);
  std::string line;
  while (!session.quitRequested && nextCommandLine(session, line)) {
    // A filter that sets quitRequested but returns true still has this line run.
    if (admit && !admit(session, line)) continue;
    runCommandLine(session, line);
  }
}
