#include "shell/line_source.h"

#include "library/console.h"
#include "shell/foreach.h"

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

}  // namespace

bool readLimitedLine(FILE* stream, std::string& line, size_t limit) {
  return readLine(stream, line, limit == 0 ? 1 : limit);
}

bool readWholeLine(FILE* stream, std::string& line) { return readLine(stream, line, 0); }

bool readKeyboardLine(Session& session, std::string& line) {
  outFlush();
  line.clear();
  if (session.keyboardEnded) return false;
  if (!readLimitedLine(session.keyboard ? session.keyboard : stdin, line)) {
    session.keyboardEnded = true;
    return false;
  }
  return true;
}

void showPrompt(const Session& session) {
  if (session.blockCapture) {
    out("\n\nBuild> ");
  } else if (!session.scriptRunning()) {
    out("\n\n");
    out("Cmd> ");
  }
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
  if (!haveLine) {
    showPrompt(session);
    if (!readKeyboardLine(session, line)) return false;
  }
  cutAtLineEnd(line);
  if (session.blockCapture && session.scriptRunning()) out("\nScriptBuild> %s", line.c_str());
  return true;
}

bool confirmQuestion(Session& session, const std::string& question) {
  if (session.scriptRunning() || session.forEachActive) return true;
  for (;;) {
    out("\n  (Y/N) %s ", question.c_str());
    std::string answer;
    if (!readKeyboardLine(session, answer)) return false;
    size_t at = answer.find_first_not_of(' ');
    char first = at == std::string::npos ? '\0' : answer[at];
    if (first == 'Y' || first == 'y') return true;
    if (first == 'N' || first == 'n') return false;
  }
}
