// The command table: every command of the Cmd> prompt is one row, with the
// keys that select it, its lines of the help text and its handler. The
// dispatcher, Help (whose text is made from the rows here), the ForEach
// block capture and the fuzzers all read it; adding a command is one row
// here and one file in commands/.
#pragma once

#include <string>

#include "session/session.h"

// One entry of the help text: the syntax in a 25-character column, the
// description beside it, and an optional second description line.
struct HelpLine {
  const char* syntax = nullptr;
  const char* description = nullptr;
  const char* secondLine = nullptr;
};

// How a command line inside a ForEach block is taken while the block is
// being stored.
enum class InBlock {
  Stored,   // stored and run once per directory-list item
  EndsBlock,  // ends the block (and is not stored)
  Refused,  // refused: blocks do not nest
};

// What Tab completes among a command's arguments at the prompt.
enum class Completes {
  Nothing,
  File,             // word 1 names a file
  Footprint,        // word 1 names footprints of the open library
  FileOrFootprint,  // word 1 names either (List <pname>, List <name> <pname>)
  Footprints,       // every word but the /switches names footprints
  FileThenFootprints,  // word 1 names a file, every later word footprints
};

// Whether Help lists the row. The help text is fixed; a command added to it
// later documents itself instead (its usage without arguments).
enum class InHelp {
  Listed,
  Unlisted,
};

constexpr size_t MAX_COMMAND_KEYS = 3;
constexpr size_t MAX_HELP_LINES = 3;

struct Command {
  // The command word as the help text spells it; a word that begins with its
  // keys selects it.
  const char* name;
  // Upper-case keys of one or two characters. A command word of one
  // character selects the row with that one-character key; a longer word is
  // selected by its first two characters (case folded), the rest is ignored.
  const char* keys[MAX_COMMAND_KEYS];
  HelpLine help[MAX_HELP_LINES];  // unused entries have a null syntax
  void (*run)(Session& session, Words& words);
  InBlock inBlock = InBlock::Stored;
  Completes completes = Completes::Nothing;
  InHelp inHelp = InHelp::Listed;
};

// Every row, in the order of the help text.
struct CommandTable {
  const Command* begin() const;
  const Command* end() const;
};
CommandTable commands();

// The key a command word selects a row by: its first one or two characters,
// ASCII letters in upper case.
std::string commandKey(const std::string& commandWord);

// The row the command word selects, or null.
const Command* findCommand(const std::string& commandWord);

// The row of that name ("Quit"), or null.
const Command* commandNamed(const std::string& name);
