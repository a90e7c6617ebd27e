// The build without a line editor: the keyboard is always read as plain lines.
#include "shell/line_editor.h"

bool lineEditorReady() { return false; }

EditedLine readEditedLine(const std::string&, const Session*, std::string& line) {
  line.clear();
  return EditedLine::Ended;
}
