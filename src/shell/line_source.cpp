#include "shell/line_source.h"

#include <algorithm>

#include "session/block_source.h"
#include "library/console.h"
#include "library/stream_line.h"
#include "shell/line_editor.h"

namespace {

// After a line read up to the limit: true when more of the same line follows,
// which is then read and dropped; false when the line ends right there (its
// line end is left for the next read, as before).
bool dropRestOfLine(FILE* stream) {
  int c = getc(stream);
  if (c == EOF) return false;
  if (c == '\n') {
    ungetc(c, stream);
    return false;
  }
  if (c == '\r') {
    int next = getc(stream);
    if (next == EOF) return false;
    ungetc(next, stream);
    if (next == '\n') return false;
  }
  while ((c = getc(stream)) != EOF && c != '\n') {
  }
  return true;
}

// A command line: longer ones are one line too, cut at the limit, so that
// what lies past it can never be taken for the next command.
bool readCommandLine(FILE* stream, std::string& line, bool* cut) {
  bool atLimit = false;
  bool got = readStreamLine(stream, line, MAX_LINE_LENGTH, NulBytes::CutLine, &atLimit);
  bool dropped = got && atLimit && dropRestOfLine(stream);
  if (cut) *cut = dropped;
  return got;
}

void cutAtLineEnd(std::string& line) {
  size_t at = line.find_first_of("\r\n");
  if (at != std::string::npos) line.resize(at);
}

bool atTerminal(const Session& session) {
  return !session.keyboard && consoleStream() == stdout && lineEditorReady();
}

// The typed line, cut as readCommandLine cuts a line of a stream: past the
// limit the rest is dropped, and a line of exactly the limit leaves its line
// end to be read as an empty line.
void takeTypedLine(Session& session, std::string& line, bool* cut) {
  std::string& rest = session.typedRest;
  size_t end = rest.find('\n');
  line = rest.substr(0, std::min(end, MAX_LINE_LENGTH));
  bool dropped = end > MAX_LINE_LENGTH;
  rest.erase(0, end < MAX_LINE_LENGTH || dropped ? end + 1 : end);
  if (cut) *cut = dropped;
}

// Reads at the terminal through the line editor. The prompt's last line is
// the editor's; after Ctrl-C the prompt is shown again.
bool readTypedLine(Session& session, const std::string& prompt, bool commandLine,
                   std::string& line, bool* cut) {
  size_t lastLine = prompt.rfind('\n');
  lastLine = lastLine == std::string::npos ? 0 : lastLine + 1;
  for (;;) {
    outText(prompt.substr(0, lastLine).c_str());
    outFlush();
    std::string typed;
    EditedLine result =
        readEditedLine(prompt.substr(lastLine), commandLine ? &session : nullptr, typed);
    if (result == EditedLine::Ended) return false;
    if (result == EditedLine::Typed) {
      session.typedRest = typed + "\n";
      takeTypedLine(session, line, cut);
      return true;
    }
  }
}

}  // namespace

bool readLimitedLine(FILE* stream, std::string& line, size_t limit) {
  return readStreamLine(stream, line, limit == 0 ? 1 : limit, NulBytes::CutLine);
}

bool readKeyboardLine(Session& session, const std::string& prompt, bool commandLine,
                      std::string& line, bool* cut) {
  line.clear();
  if (cut) *cut = false;
  if (!session.keyboardEnded && session.typedRest.empty() && atTerminal(session)) {
    if (readTypedLine(session, prompt, commandLine, line, cut)) return true;
    session.keyboardEnded = true;
    return false;
  }
  outText(prompt.c_str());
  outFlush();
  if (session.keyboardEnded) return false;
  if (!session.typedRest.empty()) {
    takeTypedLine(session, line, cut);
  } else if (!readCommandLine(session.keyboard ? session.keyboard : stdin, line, cut)) {
    session.keyboardEnded = true;
    return false;
  }
  return true;
}

std::string keyboardPrompt(const Session& session) {
  if (session.blockCapture) return "\n\nBuild> ";
  if (!session.scriptRunning()) return "\n\nCmd> ";
  return std::string();
}

bool nextCommandLine(Session& session, std::string& line) {
  if (session.cmdListStream && session.forEachActive) {
    if (!nextBlockLine(session, line)) line.clear();
    return true;
  }
  bool haveLine = false;
  bool cut = false;
  if (session.scriptRunning()) {
    haveLine = readCommandLine(session.commandSource.get(), line, &cut);
    if (!haveLine) session.commandSource.reset();
  }
  if (!haveLine && !readKeyboardLine(session, keyboardPrompt(session), true, line, &cut)) {
    return false;
  }
  // On a line of its own: what the command prints next need not begin with
  // a line break (Plot's file lines do not).
  if (cut) out("\n  Line longer than %zu characters, the rest was dropped\n", MAX_LINE_LENGTH);
  cutAtLineEnd(line);
  if (session.blockCapture && session.scriptRunning()) out("\nScriptBuild> %s", line.c_str());
  return true;
}

bool confirmQuestion(Session& session, const std::string& question) {
  if (session.scriptRunning() || session.forEachActive) return true;
  for (;;) {
    std::string answer;
    if (!readKeyboardLine(session, "\n  (Y/N) " + question + " ", false, answer)) return false;
    size_t at = answer.find_first_not_of(' ');
    char first = at == std::string::npos ? '\0' : answer[at];
    if (first == 'Y' || first == 'y') return true;
    if (first == 'N' || first == 'n') return false;
  }
}
