// Where command lines come from: a running ForEach block, the script, or the
// keyboard with its prompt; and the yes/no question every command asks.
#pragma once

#include <cstdio>
#include <string>

#include "session/session.h"

// Reads one line as a 256-byte fgets buffer would: at most `limit`
// characters up to and including the next line feed, so a longer line comes
// back in pieces (and one of exactly `limit` characters is followed by an
// empty line). A CR directly before the LF is not part of the line and does
// not count toward the limit. Text after a NUL byte is not seen. False at the
// end of the stream when nothing was read.
bool readLimitedLine(FILE* stream, std::string& line, size_t limit = MAX_LINE_LENGTH);

// Prints `prompt`, flushes the output so that it shows, and reads a line from
// the session's keyboard: at most MAX_LINE_LENGTH characters, the rest of a
// longer line is read and dropped (`cut` says so). When the keyboard is
// standard input and standard input and output are terminals, the line is
// edited there (line_editor.h); a command line (not an answer) goes into the
// history and is completed with Tab. False once the keyboard has ended.
bool readKeyboardLine(Session& session, const std::string& prompt, bool commandLine,
                      std::string& line, bool* cut = nullptr);

// "\n\nBuild> " while a block is captured, else "\n\nCmd> " at the
// keyboard; nothing while a script supplies the lines.
std::string keyboardPrompt(const Session& session);

// The next command line, cut at its first LF and CR: from the running block,
// else the script, else the keyboard. An ended block gives one empty line.
// False at the end of keyboard input.
bool nextCommandLine(Session& session, std::string& line);

// Yes by itself while a script or a block supplies the lines; otherwise asks
// until the answer begins with y or n. The end of the keyboard counts as no.
bool confirmQuestion(Session& session, const std::string& question);
