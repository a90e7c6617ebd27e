#include "shell/line_source.h"

#include "library/console.h"
#include "shell/foreach.h"
#include "shell/line_editor.h"

namespace {

// Reads up to `limit` characters (no limit when it is 0).
bool readLine(FILE* stream, std::string& line, size_t limit) {
  line.clear();
  bool readAny = false;
  while (limit == 0 || line.size() < limit) {
    int c = getc(stream);
    if (c == EOF) break;
    readAny = true;
    if (c == '\n') break;
    if (c == '\r') {
      int next = getc(stream);
      if (next == '\n') break;
      if (next != EOF) ungetc(next, stream);
    }
    line += static_cast<char>(c);
  }
  size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  return readAny;
}

void cutAtLineEnd(std::string& line) {
  size_t at = line.find_first_of("\r\n");
  if (at != std::string::npos) line.resize(at);
}

bool atTerminal(const Session& session) {
  return !session.keyboard && consoleStream() == stdout && lineEditorReady();
}

// The next piece of the typed line, cut as readLimitedLine cuts a stream.
void takeTypedPiece(Session& session, std::string& line) {
  std::string& rest = session.typedRest;
  size_t end = rest.find('\n');
  size_t length = end < MAX_LINE_LENGTH ? end : MAX_LINE_LENGTH;
  line = rest.substr(0, length);
  rest.erase(0, end < MAX_LINE_LENGTH ? end + 1 : length);
}

// Reads at the terminal through the line editor. The prompt's last line is
// the editor's; after Ctrl-C the prompt is shown again.
bool readTypedLine(Session& session, const std::string& prompt, bool commandLine,
                   std::string& line) {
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
      takeTypedPiece(session, line);
      return true;
    }
  }
}

}  // namespace

bool readLimitedLine(FILE* stream, std::string& line, size_t limit) {
  return readLine(stream, line, limit == 0 ? 1 : limit);
}

bool readWholeLine(FILE* stream, std::string& line) { return readLine(stream, line, 0); }

bool readKeyboardLine(Session& session, const std::string& prompt, bool commandLine,
                      std::string& line) {
  line.clear();
  if (!session.keyboardEnded && session.typedRest.empty() && atTerminal(session)) {
    if (readTypedLine(session, prompt, commandLine, line)) return true;
    session.keyboardEnded = true;
    return false;
  }
  outText(prompt.c_str());
  outFlush();
  if (session.keyboardEnded) return false;
  if (!session.typedRest.empty()) {
    takeTypedPiece(session, line);
  } else if (!readLimitedLine(session.keyboard ? session.keyboard : stdin, line)) {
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
  if (session.scriptRunning()) {
    haveLine = readLimitedLine(session.commandSource.get(), line);
    if (!haveLine) session.commandSource.reset();
  }
  if (!haveLine && !readKeyboardLine(session, keyboardPrompt(session), true, line)) return false;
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
