#include "shell/interpreter.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "commands/dir.h"
#include "commands/edit.h"
#include "commands/extract.h"
#include "commands/kicad.h"
#include "commands/list.h"
#include "commands/rename_sort.h"
#include "commands/rotate.h"
#include "commands/save.h"
#include "library/console.h"
#include "library/diagnostics.h"
#include "library/library_ops.h"
#include "library/loader.h"
#include "plot/plot_command.h"
#include "shell/foreach.h"
#include "shell/help.h"
#include "shell/line_source.h"
#include "shell/startup.h"

namespace {

constexpr int key(char first) { return first; }
constexpr int key(char first, char second) { return first * 256 + second; }

const char* const EXTRACTED_CACHE_PATH = "- Extracted Cache -";

void listCommand(Session& session, Words& words) {
  if (words.size() == 1) {
    listSummary(session.openLibrary);
    return;
  }
  if (words.size() == 2) {
    listDetails(session.openLibrary, words[1]);
    return;
  }
  Library& scratch = session.scratchLibrary;
  int loaded = loadLibrary(words[1], scratch);
  if (loaded > 0) {
    // The detail view prints this load's error list itself.
    listDetails(scratch, words[2]);
  } else if (loaded == 0) {
    out("\n  No footprints found in %s", words[1].c_str());
  } else {
    out("\n  Unable to read %s", words[1].c_str());
  }
  clearLibrary(scratch);
}

void testCommand(Session& session, Words& words) {
  if (words.size() < 2) {
    out("\nMissing parameter");
    return;
  }
  Library& scratch = session.scratchLibrary;
  int loaded = loadLibrary(words[1], scratch);
  if (loaded > 0) {
    out("\n  %u footprint%s found in \"%s\"", static_cast<unsigned>(loaded),
        loaded == 1 ? "" : "s", words[1].c_str());
    listTotals(scratch);
    printErrorList(scratch);
  } else if (loaded == 0) {
    out("\n  No footprints found in %s", words[1].c_str());
  } else {
    out("\n  Unable to read %s", words[1].c_str());
  }
  clearLibrary(scratch);
}

void openCommand(Session& session, Words& words) {
  if (words.size() < 2) return;
  Library& library = session.openLibrary;
  if (library.changed && !session.confirm("Library changed, replace?")) return;
  // Loaded beside the open library, which is replaced only by a library
  // that could be read: a file that opens but cannot be read (a directory)
  // must not leave an empty library without a path behind.
  addDefaultExtension(words[1], LIBRARY_EXTENSION);
  if (!libraryNamesFit(words[1])) {
    out("\n  Name too long, %zu characters at most!", MAX_FILE_NAME_LENGTH);
    return;
  }
  Library loaded;
  if (loadLibrary(words[1], loaded) < 0) {
    out("\n  %s not found", words[1].c_str());
    return;
  }
  clearLibrary(library);
  library = std::move(loaded);
  listSummary(library);
  printErrorList(library);
  setLibraryNames(session, library.path);
}

void quitCommand(Session& session) {
  const Library& library = session.openLibrary;
  if (library.changed && library.count() >= 1 &&
      !session.confirm("Library changed, really quit?")) {
    return;
  }
  outFlush();
  exit(0);
}

// The open library's file name and directory stay those of the library
// opened before: the cache names no file of its own.
void extractCommand(Session& session, Words& words) {
  if (words.size() < 2) return;
  Library& library = session.openLibrary;
  if (library.changed && !session.confirm("Library changed, replace?")) return;
  if (extractFootprintCache(words[1]) < 0) return;
  std::string tempPath = TEMP_LIBRARY_FILE;
  Library loaded;
  int result = loadLibrary(tempPath, loaded);
  remove(TEMP_LIBRARY_FILE);
  if (result < 0) {
    out("\n  ** Unable to open temp file **\n");
    return;
  }
  clearLibrary(library);
  library = std::move(loaded);
  library.path = EXTRACTED_CACHE_PATH;
  listSummary(library);
  printErrorList(library);
  library.changed = 1;
}

void dirCommand(Session& session, Words& words) {
  if (session.forEachActive) {
    // The block is reading the very list Dir would rewrite.
    out("\n  Directory list not allowed");
    return;
  }
  if (words.size() == 1) words.push_back("*");
  addDefaultExtension(words[1], LIBRARY_EXTENSION);
  listDirectory(session, words[1]);
}

void plotDispatch(Session& session, Words& words) {
  const std::string& last = words.back();
  if (words.size() == 1 || (!last.empty() && last[0] == '/')) words.push_back("*");
  plotCommand(session, Words(words.begin() + 1, words.end()));
}

void runCommand(Session& session, Words& words) {
  switch (commandKey(words[0])) {
    case key('?'):
    case key('H'):
    case key('H', 'E'):
      printHelp();
      break;
    case key('A'):
    case key('A', 'D'):
      addCommand(session, words);
      break;
    case key('C'):
    case key('C', 'L'):
      cleanCommand(session, words);
      break;
    case key('D', 'E'):
      delCommand(session, words);
      break;
    case key('D', 'I'):
      dirCommand(session, words);
      break;
    case key('E', 'N'):
      endCommand(session);
      break;
    case key('E', 'X'):
      extractCommand(session, words);
      break;
    case key('F'):
    case key('F', 'O'):
      forCommand(session);
      break;
    case key('K'):
    case key('K', 'I'):
      kicadCommand(session, words);
      break;
    case key('L'):
    case key('L', 'I'):
      listCommand(session, words);
      break;
    case key('O'):
    case key('O', 'P'):
      openCommand(session, words);
      break;
    case key('P'):
    case key('P', 'L'):
      plotDispatch(session, words);
      break;
    case key('Q'):
    case key('Q', 'U'):
      quitCommand(session);
      break;
    case key('R', 'E'):
      renCommand(session, words);
      break;
    case key('R', 'O'):
      rotCommand(session, words);
      break;
    case key('S', 'A'):
      saveCommand(session, words);
      break;
    case key('S', 'O'):
      sortCommand(session, words);
      break;
    case key('T'):
    case key('T', 'E'):
      testCommand(session, words);
      break;
    default:
      out("\n   %s ?", words[0].c_str());
      break;
  }
}

// One line of the main loop: comment cut, echo, split, run.
void runCommandLine(Session& session, const std::string& line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return;
  std::string command = line.substr(start);
  size_t comment = command.find(';');
  if (comment != std::string::npos) command.resize(comment);
  if (command.empty()) return;
  if (session.scriptRunning() || session.forEachActive) {
    out("\n\n%s-> %s\n", session.forEachActive ? "For" : "Script", command.c_str());
  }
  Words words = splitArguments(command);
  if (words.empty()) return;
  runCommand(session, words);
}

}  // namespace

void runCommandLineForTest(Session& session, const std::string& line) {
  runCommandLine(session, line);
}

void runInterpreter(Session& session) {
  session.confirm = [&session](const std::string& question) {
    return confirmQuestion(session, question);
  };
  initDegToRad();
  std::string line;
  while (nextCommandLine(session, line)) runCommandLine(session, line);
}
