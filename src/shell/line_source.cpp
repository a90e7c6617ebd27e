#include "shell/line_source.h"

#include "library/console.h"
#include "library/stream_line.h"
#include "shell/foreach.h"

namespace {

void cutAtLineEnd(std::string& line) {
  size_t at = line.find_first_of("\r\n");
  if (at != std::string::npos) line.resize(at);
}

}  // namespace

bool readLimitedLine(FILE* stream, std::string& line, size_t limit) {
  return readStreamLine(stream, line, limit == 0 ? 1 : limit, NulBytes::CutLine);
}

bool readWholeLine(FILE* stream, std::string& line) {
  return readStreamLine(stream, line, 0, NulBytes::CutLine);
}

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
