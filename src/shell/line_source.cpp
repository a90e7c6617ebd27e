#include "shell/line_source.h"

#include "library/console.h"
#include "shell/foreach.h"
#include "shell/line_editor.h"

namespace {

FILE* g_keyboard = nullptr;  // null: standard input
bool g_keyboardEnded = false;

// What is left of a line typed at the terminal, with its line end, while it
// is handed out in pieces of at most MAX_LINE_LENGTH characters.
std::string g_typedRest;

FILE* keyboard() { return g_keyboard ? g_keyboard : stdin; }

bool atTerminal() { return !g_keyboard && consoleStream() == stdout && lineEditorReady(); }

// The next piece of the typed line, cut as readLimitedLine cuts a stream.
void takeTypedPiece(std::string& line) {
  size_t end = g_typedRest.find('\n');
  size_t length = end < MAX_LINE_LENGTH ? end : MAX_LINE_LENGTH;
  line = g_typedRest.substr(0, length);
  g_typedRest.erase(0, end < MAX_LINE_LENGTH ? end + 1 : length);
}

// Reads at the terminal through the line editor. The prompt's last line is
// the editor's; Ctrl-C shows the prompt again.
bool readTypedLine(const std::string& prompt, const Session* session, std::string& line) {
  size_t lastLine = prompt.rfind('\n');
  lastLine = lastLine == std::string::npos ? 0 : lastLine + 1;
  for (;;) {
    outText(prompt.substr(0, lastLine).c_str());
    outFlush();
    std::string typed;
    EditedLine result = readEditedLine(prompt.substr(lastLine), session, typed);
    if (result == EditedLine::Ended) return false;
    if (result == EditedLine::Typed) {
      g_typedRest = typed + "\n";
      takeTypedPiece(line);
      return true;
    }
  }
}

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

}  // namespace

bool readLimitedLine(FILE* stream, std::string& line, size_t limit) {
  return readLine(stream, line, limit == 0 ? 1 : limit);
}

bool readWholeLine(FILE* stream, std::string& line) { return readLine(stream, line, 0); }

void setKeyboardStream(FILE* stream) {
  g_keyboard = stream;
  g_keyboardEnded = false;
  g_typedRest.clear();
}

bool readKeyboardLine(const std::string& prompt, const Session* session, std::string& line) {
  line.clear();
  if (!g_keyboardEnded && g_typedRest.empty() && atTerminal()) {
    if (readTypedLine(prompt, session, line)) return true;
    g_keyboardEnded = true;
    return false;
  }
  outText(prompt.c_str());
  outFlush();
  if (g_keyboardEnded) return false;
  if (!g_typedRest.empty()) {
    takeTypedPiece(line);
  } else if (!readLimitedLine(keyboard(), line)) {
    g_keyboardEnded = true;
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
    haveLine = readLimitedLine(session.commandSource, line);
    if (!haveLine) {
      fclose(session.commandSource);
      session.commandSource = nullptr;
    }
  }
  if (!haveLine && !readKeyboardLine(keyboardPrompt(session), &session, line)) return false;
  cutAtLineEnd(line);
  if (session.blockCapture && session.scriptRunning()) out("\nScriptBuild> %s", line.c_str());
  return true;
}

bool confirmQuestion(Session& session, const std::string& question) {
  if (session.scriptRunning() || session.forEachActive) return true;
  for (;;) {
    std::string answer;
    if (!readKeyboardLine("\n  (Y/N) " + question + " ", nullptr, answer)) return false;
    size_t at = answer.find_first_not_of(' ');
    char first = at == std::string::npos ? '\0' : answer[at];
    if (first == 'Y' || first == 'y') return true;
    if (first == 'N' || first == 'n') return false;
  }
}
