/*
 * Prints the help text from the command table, so a command's entry is changed in its row there,
 * followed by fixed notes on names and block placeholders.
 */
#include "shell/help.h"

#include "library/console.h"
#include "shell/command_table.h"

namespace {

const char* const HELP_NOTES =
    "    - Cmd characters are not case sensitive. Long cmds OK, only 1 or 2 chars used\n"
    "    - <name>  = footprint or file name, default file extension = .FPL\n"
    "    - <fname> = file name with wildcard matching. default file extension = .FPL\n"
    "    - <pname> = footprint name with wildcard matching. no defaults.\n"
    "    - Within ForEach blocks:\n"
    "        \"$\" is replaced by the current dir list file name.\n"
    "        \"@\" is replaced by the current dir list file name without extension\n"
    "        \"#\" is replaced by the current dir list item number";

}  // namespace

void printHelp() {
  out("\n\n    Librarian commands:\n");
  bool first = true;
  for (const Command& command : commands()) {
    if (command.inHelp == InHelp::Unlisted) continue;
    for (const HelpLine& entry : command.help) {
      // A row may leave help slots unused; a null syntax marks one.
      if (!entry.syntax) continue;
      if (!first) out("\n");  // the empty line between entries
      first = false;
      out("\n    %-25s%s", entry.syntax, entry.description);
      // The 29 columns are the 4 blanks and the 25-wide syntax field above, which puts the second
      // line under the description.
      if (entry.secondLine) out("\n%29s%s", "", entry.secondLine);
    }
  }
  out("\n\n\n");
  outText(HELP_NOTES);
}
