#include "shell/help.h"

#include "library/console.h"

namespace {

struct HelpEntry {
  const char* syntax;
  const char* description;
  const char* secondLine;  // null for a one-line description
};

const HelpEntry HELP_ENTRIES[] = {
    {"Add <name> <pname>", "Add footprint(s) <pname> from lib <name>", nullptr},
    {"Clean <pname>", "Delete footprint(s) <pname> containing data errors", nullptr},
    {"Del <pname> [n]", "Delete footprint(s) <pname> from database", nullptr},
    {"Dir [<fname>]", "Directory list (default: \"*.fpl\")", nullptr},
    {"End", "End script file processing or ForEach block", nullptr},
    {"Extract <ename>", "Extract and load the footprint cache from project",
     "file <ename> (default extension = .FPC)"},
    {"For", "ForEach block begin. One pass per Dir list item", nullptr},
    {"Help or ?", "Help (this list)", nullptr},
    {"KiCad <folder> [<pname>]", "Export footprints to KiCad library <folder>.pretty", nullptr},
    {"List", "List library footprints", nullptr},
    {"List <pname>", "List footprint(s) <pname> details", nullptr},
    {"List <name> <pname>", "List footprint(s) <pname> details of file <name>", nullptr},
    {"Open <name>", "Open library <name>", nullptr},
    {"Plot [/sw] [<pname>] ...", "Plot footprints to Gerber (default pname = * (all))",
     "(Plot /? for switch details)"},
    {"Quit", "Quit Kestrin", nullptr},
    {"Ren <n1> <n2> [n]", "Rename the Nth footprint named <n1> to <n2> (default n=1)", nullptr},
    {"Rot <pname> <angle>", "Rotate footprint <pname> <angle> degrees and save as",
     "as new footprint named \"name_Rangle\""},
    {"Sort [-]", "Sort footprints by name in alpha order (A->Z)",
     "Reverse sort (Z->A) if - parameter entered"},
    {"Save", "Save library file. Source renamed <name>.fpl.bak", nullptr},
    {"Save <name>", "Save As library to <name>", nullptr},
    {"Test <name>", "Test library file <name>", nullptr},
};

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
  for (const HelpEntry& entry : HELP_ENTRIES) {
    if (!first) out("\n");  // the empty line between entries
    first = false;
    out("\n    %-25s%s", entry.syntax, entry.description);
    if (entry.secondLine) out("\n%29s%s", "", entry.secondLine);
  }
  out("\n\n\n");
  outText(HELP_NOTES);
}
