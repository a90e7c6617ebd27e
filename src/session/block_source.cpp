/*
 * Hands out a ForEach block line by line: nextBlockLine reads a stored line, and when the command
 * list runs out it rewinds it and moves to the next directory-list item, until that list ends too.
 * The stream positions, the current item and its number live in the session, so one call per line
 * is enough.
 */
#include "session/block_source.h"

#include <cstdio>

#include "library/console.h"
#include "library/stream_line.h"

namespace {

// A stored line as the script reader reads lines: at most 255 characters a
// piece.
bool readBlockListLine(Session& session, std::string& line) {
  return readStreamLine(session.cmdListStream.get(), line, MAX_LINE_LENGTH, NulBytes::CutLine);
}

// The item cut at its last "."; a quoted item gets its closing quote back.
std::string withoutExtension(const std::string& item) {
  size_t dot = item.rfind('.');
  if (dot == std::string::npos) return item;
  std::string stem = item.substr(0, dot);
  // The cut took the closing quote along with the extension: "my lib.fpl" in quotes is down to an
  // opening quote and my lib here.
  if (!item.empty() && item[0] == '"') stem += '"';
  return stem;
}

}  // namespace

void endBlock(Session& session) {
  session.cmdListStream.reset();
  session.dirListStream.reset();
  session.forEachActive = false;
  session.passFailed = false;
}

bool nextDirListItem(Session& session) {
  std::string listLine;
  if (!session.dirListStream ||
      !readStreamLine(session.dirListStream.get(), listLine, 0, NulBytes::CutLine)) {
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
  bool more = readBlockListLine(session, stored);
  // A line must have been read first, so a failure in the last line of a pass skips nothing and
  // prints no message.
  if (more && session.passFailed) {
    out("\n  Library not opened, rest of the block skipped for %s", session.dirListItem.c_str());
    more = false;
  }
  session.passFailed = false;
  // Rewinding lets the next item start at the first stored line. If even that read fails, the
  // command list is empty and the block ends instead of running through the remaining items.
  if (!more) {
    rewind(session.cmdListStream.get());
    if (!nextDirListItem(session) || !readBlockListLine(session, stored)) {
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
  // Two characters are kept free for the quotes: 253 and 2 make 255.
  if (path.size() > MAX_LINE_LENGTH - 2) path.resize(MAX_LINE_LENGTH - 2);
  return "\"" + path + "\"";
}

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
    // One replacement can overshoot the limit, hence the exact cut after the loop.
    if (line.size() >= MAX_LINE_LENGTH) break;
  }
  if (line.size() > MAX_LINE_LENGTH) line.resize(MAX_LINE_LENGTH);
  size_t end = line.find_first_of("\r\n");
  if (end != std::string::npos) line.resize(end);
  return line;
}
