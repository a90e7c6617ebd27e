/*
 * Holds the fixed table of prompt commands and the ways to look a command up in it. Each row joins
 * a command's name and keys to its help text, its handler and its behaviour in ForEach blocks and
 * in completion, so a change to a command is made in one place. What the user types is cut by
 * commandKey to at most two capitals and matched by findCommand, while commandNamed takes the full
 * table name. printHelp walks the same rows through commands(), so help and lookup cannot drift
 * apart.
 */
#include "shell/command_table.h"

#include <iterator>

#include "commands/dir.h"
#include "commands/edit.h"
#include "commands/extract.h"
#include "commands/foreach.h"
#include "commands/kicad.h"
#include "commands/list.h"
#include "commands/open.h"
#include "commands/quit.h"
#include "commands/rename_sort.h"
#include "commands/rotate.h"
#include "commands/save.h"
#include "commands/test_library.h"
#include "library/console.h"
#include "platform/ascii.h"
#include "plot/plot_command.h"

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

// The Help command: the help lines of every listed row, then the notes.
void printHelp() {
  out("\n\n    Librarian commands:\n");
  // Shared by all rows, so that an empty line also separates the entries of one command, such as
  // the three of List.
  bool first = true;
  for (const Command& command : commands()) {
    if (command.inHelp == InHelp::Unlisted) continue;
    for (const HelpLine& entry : command.help) {
      // A row need not fill all its help places; an unused one has a null syntax.
      if (!entry.syntax) continue;
      if (!first) out("\n");  // the empty line between entries
      first = false;
      // Four spaces and a 25-character field put the description after 29 characters, the same
      // width the second line is indented by. A syntax text longer than 25 would push its
      // description out of line.
      out("\n    %-25s%s", entry.syntax, entry.description);
      if (entry.secondLine) out("\n%29s%s", "", entry.secondLine);
    }
  }
  out("\n\n\n");
  outText(HELP_NOTES);
}

// Rows appear in help in this order, and the first row with a matching key wins, so a key must not
// occur twice. Keys are capitals of one or two characters, as commandKey produces nothing else.
// Single letters are listed only where one command owns them: "L" is List, but "S" finds nothing,
// because Sort and Save need "SO" and "SA". Trailing fields left out, as for Quit, take the
// defaults of Command.
const Command COMMANDS[] = {
    {"Add", {"A", "AD"}, {{"Add <name> <pname>", "Add footprint(s) <pname> from lib <name>"}},
     addCommand, InBlock::Stored, Completes::File},
    {"Clean", {"C", "CL"},
     {{"Clean <pname>", "Delete footprint(s) <pname> containing data errors"}}, cleanCommand,
     InBlock::Stored, Completes::Footprint},
    {"Del", {"DE"}, {{"Del <pname> [n]", "Delete footprint(s) <pname> from database"}},
     delCommand, InBlock::Stored, Completes::Footprint},
    {"Dir", {"DI"}, {{"Dir [<fname>]", "Directory list (default: \"*.fpl\")"}}, dirCommand,
     InBlock::Stored, Completes::File},
    {"End", {"EN"}, {{"End", "End script file processing or ForEach block"}},
     endCommand, InBlock::EndsBlock},
    {"Extract", {"EX"},
     {{"Extract <ename>", "Extract and load the footprint cache from project",
       "file <ename> (default extension = .FPC)"}},
     extractCommand, InBlock::Stored, Completes::File},
    {"For", {"F", "FO"}, {{"For", "ForEach block begin. One pass per Dir list item"}},
     forCommand, InBlock::Refused},
    {"Help", {"?", "H", "HE"}, {{"Help or ?", "Help (this list)"}},
     [](Session&, Words&) { printHelp(); }},
    {"KiCad", {"K", "KI"},
     {{"KiCad <folder> [<pname>]", "Export footprints to KiCad library <folder>.pretty"}},
     [](Session& session, Words& words) { kicadCommand(session, words); }, InBlock::Stored,
     Completes::FileThenFootprints, InHelp::Unlisted},
    {"List", {"L", "LI"},
     {{"List", "List library footprints"},
      {"List <pname>", "List footprint(s) <pname> details"},
      {"List <name> <pname>", "List footprint(s) <pname> details of file <name>"}},
     listCommand, InBlock::Stored, Completes::FileOrFootprint},
    {"Open", {"O", "OP"}, {{"Open <name>", "Open library <name>"}}, openCommand,
     InBlock::Stored, Completes::File},
    {"Plot", {"P", "PL"},
     {{"Plot [/sw] [<pname>] ...", "Plot footprints to Gerber (default pname = * (all))",
       "(Plot /? for switch details)"}},
     plotCommandLine, InBlock::Stored, Completes::Footprints},
    {"Quit", {"Q", "QU"}, {{"Quit", "Quit Kestrin"}}, quitCommand},
    {"Ren", {"RE"}, {{"Ren <n1> <n2> [n]", "Rename the Nth footprint named <n1> to <n2> (default n=1)"}},
     renCommand, InBlock::Stored, Completes::Footprint},
    {"Rot", {"RO"},
     {{"Rot <pname> <angle>", "Rotate footprint <pname> <angle> degrees and save as",
       "as new footprint named \"name_Rangle\""}},
     rotCommand, InBlock::Stored, Completes::Footprint},
    {"Sort", {"SO"},
     {{"Sort [-]", "Sort footprints by name in alpha order (A->Z)",
       "Reverse sort (Z->A) if - parameter entered"}},
     sortCommand},
    {"Save", {"SA"},
     {{"Save", "Save library file. Source renamed <name>.fpl.bak"},
      {"Save <name>", "Save As library to <name>"}},
     saveCommand, InBlock::Stored, Completes::File},
    {"Test", {"T", "TE"}, {{"Test <name>", "Test library file <name>"}}, testCommand,
     InBlock::Stored, Completes::File},
    {"View", {"V", "VI"},
     {{"View [/sw] [<pname>] ...", "Draw footprints as one SVG picture (default pname = *)",
       "(View /? for switch details)"}},
     viewCommandLine, InBlock::Stored, Completes::Footprints, InHelp::Unlisted},
};

}  // namespace

// begin and end let a range-based for walk the array. It has static storage, so pointers to its
// rows stay valid after a lookup returns.
const Command* CommandTable::begin() const { return std::begin(COMMANDS); }
const Command* CommandTable::end() const { return std::end(COMMANDS); }
CommandTable commands() { return {}; }

std::string commandKey(const std::string& commandWord) {
  // "listing" becomes "LI", the same key as "list", so letters after the second are not compared.
  // An empty word gives an empty key.
  std::string key = commandWord.substr(0, 2);
  for (char& c : key) c = asciiUpper(c);
  return key;
}

const Command* findCommand(const std::string& commandWord) {
  const std::string key = commandKey(commandWord);
  if (key.empty()) return nullptr;
  for (const Command& command : commands()) {
    for (const char* k : command.keys) {
      // Unused key places are null and must be skipped before the comparison, which would
      // otherwise read through a null pointer.
      if (k && key == k) return &command;
    }
  }
  return nullptr;
}

// Matches the whole name with its case, unlike findCommand: "KiCad" is found, "kicad" and "Ki" are
// not. Rows left out of the help are found too, and an unknown name gives null.
const Command* commandNamed(const std::string& name) {
  for (const Command& command : commands()) {
    if (name == command.name) return &command;
  }
  return nullptr;
}
