// Command lines typed at a terminal: editing, a history kept between runs and
// Tab completion. Only builds with a line editor have one, and it is used
// only while both standard input and standard output are terminals;
// otherwise the keyboard is read as plain lines.
#pragma once

#include <string>

#include "session/session.h"

// Starts the editor the first time it is asked; false when there is none.
bool lineEditorReady();

enum class EditedLine { Typed, Abandoned, Ended };

// Shows `prompt` (one line) and reads a line, without its line end.
// Abandoned: Ctrl-C threw the line away. Ended: Ctrl-D on an empty line, or
// the end of input. With a session, a typed line goes into the history and
// Tab completes words for that session's commands; without one (the yes/no
// questions) there is neither.
EditedLine readEditedLine(const std::string& prompt, const Session* session, std::string& line);
