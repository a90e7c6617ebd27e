#include "shell/block_capture.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "library/console.h"
#include "platform/ascii.h"
#include "platform/platform.h"
#include "shell/command_table.h"
#include "shell/line_source.h"

namespace {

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
      for (size_t i = 0; i < length && same; ++i) same = asciiUpper(line[at + i]) == key[i];
      if (same) return command.inBlock;
    }
  }
  return InBlock::Stored;
}

}  // namespace

bool captureBlock(Session& session) {
  session.cmdListStream = createWorkFile(WorkFile::CmdList);
  if (!session.cmdListStream) {
    session.forEachActive = false;
    return false;
  }
  session.blockCapture = true;
  std::string line;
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
  written = session.cmdListStream.close() && written;
  session.blockCapture = false;
  return written;
}
