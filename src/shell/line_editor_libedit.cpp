// The line editor on libedit: Emacs-style keys (or whatever ~/.editrc
// chooses), Up and Down through the history, Ctrl-R to search it, Tab to
// complete, Ctrl-C to throw the line away.
#include <histedit.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "library/console.h"
#include "platform/platform.h"
#include "shell/command_history.h"
#include "shell/completion.h"
#include "shell/line_editor.h"

namespace {

struct Editor {
  EditLine* editLine = nullptr;
  History* commands = nullptr;  // the command lines, loaded from the history file
  History* nothing = nullptr;   // stays empty: the questions have no history
  HistEvent event;
  // The user's character set (LC_CTYPE), used only by the editor, so that
  // the commands themselves keep running in the C locale.
  locale_t characters = static_cast<locale_t>(0);
  std::unique_ptr<CommandHistory> history;

  std::string prompt;
  const Session* session = nullptr;
  bool abandoned = false;

  Editor() = default;
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;
  ~Editor() {
    if (editLine) el_end(editLine);
    if (commands) history_end(commands);
    if (nothing) history_end(nothing);
    if (characters) freelocale(characters);
  }
};

// The user's character set while it lives. Everything the editor does runs
// in it: the key maps made at start-up depend on it as much as the reading.
class InUserLocale {
 public:
  explicit InUserLocale(const Editor& editor)
      : previous_(editor.characters ? uselocale(editor.characters) : static_cast<locale_t>(0)) {}
  ~InUserLocale() {
    if (previous_) uselocale(previous_);
  }
  InUserLocale(const InUserLocale&) = delete;
  InUserLocale& operator=(const InUserLocale&) = delete;

 private:
  locale_t previous_;
};

Editor& editorOf(EditLine* editLine) {
  Editor* editor = nullptr;
  el_get(editLine, EL_CLIENTDATA, &editor);
  return *editor;
}

char* promptOf(EditLine* editLine) { return const_cast<char*>(editorOf(editLine).prompt.c_str()); }

// Ctrl-C: the line stays on the screen marked ^C and is not used.
unsigned char abandonLine(EditLine* editLine, int) {
  editorOf(editLine).abandoned = true;
  const LineInfoW* line = el_wline(editLine);
  el_cursor(editLine, static_cast<int>(line->lastchar - line->cursor));
  el_insertstr(editLine, "^C");
  el_push(editLine, "\n");
  return CC_REFRESH;
}

// Characters (not bytes) of `text` in the editing character set; -1 when
// it is not text in that character set.
int characterCount(const std::string& text) {
  size_t count = mbstowcs(nullptr, text.c_str(), 0);
  return count == static_cast<size_t>(-1) ? -1 : static_cast<int>(count);
}

// A name as it is listed: control characters (a file name may hold escape
// sequences for the terminal) shown as '?'.
std::string shown(std::string name) {
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return name;
}

// The matches in columns across the terminal, below the line being edited.
void listChoices(EditLine* editLine, const std::vector<std::string>& listed) {
  std::vector<std::string> choices;
  for (const std::string& name : listed) choices.push_back(shown(name));
  int columns = 80;
  el_get(editLine, EL_GETTC, "co", &columns);
  size_t width = 0;
  for (const std::string& choice : choices) width = std::max(width, choice.size() + 2);
  size_t perRow = std::max<size_t>(1, static_cast<size_t>(columns > 0 ? columns : 80) / width);
  out("\n");
  for (size_t i = 0; i < choices.size(); ++i) {
    bool rowEnds = (i + 1) % perRow == 0 || i + 1 == choices.size();
    if (rowEnds) {
      out("%s\n", choices[i].c_str());
    } else {
      out("%-*s", static_cast<int>(width), choices[i].c_str());
    }
  }
  outFlush();
}

unsigned char completeWord(EditLine* editLine, int) {
  Editor& editor = editorOf(editLine);
  if (!editor.session) return CC_ERROR;
  const LineInfo* line = el_line(editLine);
  std::string typed(line->buffer, line->cursor);
  Completion completion = completeLine(*editor.session, typed);
  std::string word = typed.substr(completion.wordStart);
  if (completion.replacement != word) {
    // A name the terminal's character set cannot show is not put in.
    int typedLength = characterCount(word);
    if (typedLength < 0 || characterCount(completion.replacement) < 0) return CC_REFRESH_BEEP;
    el_deletestr(editLine, typedLength);
    el_insertstr(editLine, completion.replacement.c_str());
    return CC_REFRESH;
  }
  if (completion.choices.empty()) return CC_REFRESH_BEEP;
  listChoices(editLine, completion.choices);
  return CC_REDISPLAY;
}

std::unique_ptr<Editor> startEditor() {
  if (!platform::isTerminal(stdin) || !platform::isTerminal(stdout)) return nullptr;
  auto editor = std::make_unique<Editor>();
  editor->characters = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  editor->history = std::make_unique<CommandHistory>(historyFilePath());
  editor->commands = history_init();
  editor->nothing = history_init();
  if (!editor->commands || !editor->nothing) return nullptr;
  history(editor->commands, &editor->event, H_SETSIZE, static_cast<int>(HISTORY_LIMIT));
  history(editor->commands, &editor->event, H_SETUNIQUE, 1);
  for (const std::string& line : editor->history->load()) {
    history(editor->commands, &editor->event, H_ENTER, line.c_str());
  }

  InUserLocale characters(*editor);
  // Messages of the library go to standard output like all the others.
  EditLine* editLine = el_init("kestrin", stdin, stdout, stdout);
  if (!editLine) return nullptr;
  editor->editLine = editLine;
  el_set(editLine, EL_CLIENTDATA, editor.get());
  el_set(editLine, EL_PROMPT, promptOf);
  el_set(editLine, EL_EDITOR, "emacs");
  // The terminal is set back whenever a signal arrives while a line is
  // edited, before the program's own handling of it.
  el_set(editLine, EL_SIGNAL, 1);
  el_set(editLine, EL_HIST, history, editor->commands);
  el_source(editLine, nullptr);
  // While a line is edited Ctrl-C is an ordinary key (it still interrupts a
  // running command), bound to throwing the line away.
  el_set(editLine, EL_SETTY, "-d", "-intr", "intr=", nullptr);
  // The wide form keeps the names as given; the narrow one copies them and
  // never frees the copies.
  el_wset(editLine, EL_ADDFN, L"kestrin-abandon", L"Throw the line away", abandonLine);
  el_wset(editLine, EL_ADDFN, L"kestrin-complete", L"Complete the word", completeWord);
  el_set(editLine, EL_BIND, "^C", "kestrin-abandon", nullptr);
  el_set(editLine, EL_BIND, "^I", "kestrin-complete", nullptr);
  el_set(editLine, EL_BIND, "^R", "em-inc-search-prev", nullptr);
  return editor;
}

std::unique_ptr<Editor>& theEditor() {
  static std::unique_ptr<Editor> editor;
  return editor;
}

}  // namespace

bool lineEditorReady() {
  static bool tried = false;
  if (!tried) {
    tried = true;
    theEditor() = startEditor();
  }
  return theEditor() != nullptr;
}

EditedLine readEditedLine(const std::string& prompt, const Session* session, std::string& line) {
  line.clear();
  if (!lineEditorReady()) return EditedLine::Ended;
  Editor& editor = *theEditor();
  editor.prompt = prompt;
  editor.session = session;
  editor.abandoned = false;
  el_set(editor.editLine, EL_HIST, history, session ? editor.commands : editor.nothing);
  int count = 0;
  const char* text = nullptr;
  {
    InUserLocale characters(editor);
    do {
      text = el_gets(editor.editLine, &count);
    } while (!text && count < 0 && errno == EINTR && !editor.abandoned);
  }
  editor.session = nullptr;
  if (!text || count <= 0) return editor.abandoned ? EditedLine::Abandoned : EditedLine::Ended;
  line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (editor.abandoned) return EditedLine::Abandoned;
  if (session && editor.history->add(line)) {
    history(editor.commands, &editor.event, H_ENTER, line.c_str());
  }
  return EditedLine::Typed;
}
