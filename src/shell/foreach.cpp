/*
 * Runs a block of stored command lines once for each item of a directory list. forCommand has
 * captureBlock write the lines to a work file, asks for confirmation, then opens both lists and
 * loads the first item. From then on nextBlockLine hands out one line at a time with the current
 * item filled in, and at the end of the stored lines it rewinds them and moves to the next item.
 * The streams, the item and its number live in the session, and endBlock closes the streams and
 * clears the flags when either list gives out.
 */
#include "shell/foreach.h"

#include <cstdio>
#include <cstring>

#include "library/console.h"
#include "platform/platform.h"
#include "shell/command_table.h"
#include "shell/line_source.h"

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The role in a block being stored of the command a line begins with. Only
// the line's first characters count, matched against every key of the rows
// that a block treats specially: "F" refuses any line that begins with an F.
InBlock roleInBlock(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos) return InBlock::Stored;
  for (const Command& command : commands()) {
    if (command.inBlock == InBlock::Stored) continue;
    for (const char* key : command.keys) {
      if (!key) continue;
      size_t length = strlen(key);
      if (line.size() - at < length) continue;
      bool same = true;
      // Only the typed side is folded, so a key has to be in upper case to match.
      for (size_t i = 0; i < length && same; ++i) same = upper(line[at + i]) == key[i];
      if (same) return command.inBlock;
    }
  }
  return InBlock::Stored;
}

// Clearing forEachActive also lets a new For be accepted, since forCommand refuses while it is
// set.
void endBlock(Session& session) {
  session.cmdListStream.reset();
  session.dirListStream.reset();
  session.forEachActive = false;
  session.passFailed = false;
}

// The item cut at its last "."; a quoted item gets its closing quote back.
std::string withoutExtension(const std::string& item) {
  // For "my lib.fpl" in quotes the cut also removes the closing quote, so it is added again. An
  // item without a dot is returned whole and still has its own.
  size_t dot = item.rfind('.');
  if (dot == std::string::npos) return item;
  std::string stem = item.substr(0, dot);
  if (!item.empty() && item[0] == '"') stem += '"';
  return stem;
}

}  // namespace

void endCommand(Session& session) {
  session.commandSource.reset();
}

void forCommand(Session& session) {
  if (session.forEachActive) {
    out("\n  Nested blocks not allowed");
    return;
  }
  if (!session.dirListValid) {
    out("\n  No valid directory list");
    return;
  }
  // The block is captured before the question is asked, so its lines are consumed even when the
  // answer is no and do not run as ordinary commands.
  if (!captureBlock(session)) {
    out("\n  For Each list failure");
    return;
  }
  if (!confirmQuestion(session, "Run?")) return;
  session.forEachActive = true;
  session.dirListStream = platform::openText(workFiles().dirList, "r");
  if (!session.dirListStream) {
    out("\n  Can't open dir list");
    session.forEachActive = false;
    return;
  }
  session.cmdListStream = platform::openText(workFiles().cmdList, "r");
  if (!session.cmdListStream) {
    out("\n  Can't read Cmd list");
    endBlock(session);
    return;
  }
  // nextDirListItem counts up after reading, so the first item gets number 1. It must be loaded
  // here because nextBlockLine fills in the current item before it ever advances; an empty
  // directory list ends the block at once.
  session.dirListItemNumber = 0;
  if (!nextDirListItem(session)) endBlock(session);
}

bool captureBlock(Session& session) {
  session.cmdListStream = platform::openText(workFiles().cmdList, "w");
  if (!session.cmdListStream) {
    session.forEachActive = false;
    return false;
  }
  session.blockCapture = true;
  std::string line;
  // The end of input closes the block just as its end command does, and the lines stored so far
  // are kept. Refused lines are dropped and the capture goes on.
  while (nextCommandLine(session, line)) {
    InBlock role = roleInBlock(line);
    if (role == InBlock::EndsBlock) break;
    if (role == InBlock::Refused) {
      out("\n  Nested blocks not allowed");
      continue;
    }
    fputs(line.c_str(), session.cmdListStream.get());
    fputc('\n', session.cmdListStream.get());
  }
  // A list the disk did not take whole would run a different block.
  bool written = !ferror(session.cmdListStream.get());
  // The close comes first in the expression so that it happens even after a write error. Buffered
  // text may reach the disk only now, so its result counts too.
  written = platform::closeFile(session.cmdListStream) && written;
  session.blockCapture = false;
  return written;
}

bool nextDirListItem(Session& session) {
  std::string listLine;
  if (!session.dirListStream || !readWholeLine(session.dirListStream.get(), listLine)) {
    session.dirListStream.reset();
    session.dirListItem.clear();
    return false;
  }
  session.dirListItem = makeDirListItem(listLine);
  ++session.dirListItemNumber;
  return true;
}

bool nextBlockLine(Session& session, std::string& line) {
  std::string stored;
  bool more = readLimitedLine(session.cmdListStream.get(), stored);
  // A failed pass is reported only if stored lines remain to be skipped. The flag is cleared below
  // either way, so it can't spill into the next item.
  if (more && session.passFailed) {
    out("\n  Library not opened, rest of the block skipped for %s", session.dirListItem.c_str());
    more = false;
  }
  session.passFailed = false;
  if (!more) {
    // Rewinding also clears the end-of-file state. The item advances before the first line is
    // read, so that line gets the new item; a block with no lines fails the second read and ends
    // instead of looping.
    rewind(session.cmdListStream.get());
    if (!nextDirListItem(session) || !readLimitedLine(session.cmdListStream.get(), stored)) {
      endBlock(session);
      return false;
    }
  }
  line = substituteBlockLine(stored, session.dirListItem, session.dirListItemNumber);
  return true;
}

std::string makeDirListItem(const std::string& listLine) {
  std::string path;
  for (char c : listLine) {
    if (c != '"' && c != '\r' && c != '\n') path += c;
  }
  // The word splitter breaks at blanks and tabs, so either needs the quotes.
  if (path.find_first_of(" \t") == std::string::npos) {
    if (path.size() > MAX_LINE_LENGTH) path.resize(MAX_LINE_LENGTH);
    return path;
  }
  // Two characters are held back for the quotes, so the quoted item still fits in MAX_LINE_LENGTH.
  if (path.size() > MAX_LINE_LENGTH - 2) path.resize(MAX_LINE_LENGTH - 2);
  return "\"" + path + "\"";
}

// With the item "my lib.fpl" in quotes and number 3, "save @" becomes save "my lib" and "del R#"
// becomes "del R3". Inserted text is not scanned again, so a $ or # within a file name stays as it
// is.
std::string substituteBlockLine(const std::string& stored, const std::string& item,
                                unsigned itemNumber) {
  std::string line;
  const std::string number = std::to_string(itemNumber);
  const std::string stem = withoutExtension(item);
  for (char c : stored) {
    if (c == '$') {
      line += item;
    } else if (c == '#') {
      line += number;
    } else if (c == '@') {
      line += stem;
    } else {
      line += c;
    }
    if (line.size() >= MAX_LINE_LENGTH) break;
  }
  // The loop checks the length only after a whole insertion, so the last one may have gone past
  // the limit.
  if (line.size() > MAX_LINE_LENGTH) line.resize(MAX_LINE_LENGTH);
  size_t end = line.find_first_of("\r\n");
  if (end != std::string::npos) line.resize(end);
  return line;
}
