// Fuzzes the word splitter, the line reader and a ForEach block run: the
// input is a command list, a 0xFF byte, then a directory list.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "session/block_source.h"
#include "shell/command_table.h"
#include "shell/interpreter.h"
#include "shell/line_source.h"

namespace {

void require(bool condition) {
  if (!condition) abort();
}

void checkWords(const std::string& line) {
  Words words = splitArguments(line);
  require(words.size() <= 257);
  for (const std::string& w : words) require(w.size() <= MAX_LINE_LENGTH);
  if (!words.empty()) findCommand(words[0]);
}

platform::File memoryStream(std::string& text) {
  if (text.empty()) text = "\n";
  return platform::File(fmemopen(&text[0], text.size(), "r"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t split = input.find('\xff');
  std::string commands = input.substr(0, split);
  std::string dirList = split == std::string::npos ? "\"a.fpl\"\n" : input.substr(split + 1);

  checkWords(input);

  Session session;
  session.cmdListStream = memoryStream(commands);
  session.dirListStream = memoryStream(dirList);
  if (!session.cmdListStream || !session.dirListStream) return 0;
  session.forEachActive = true;
  if (!nextDirListItem(session)) {
    session.cmdListStream.reset();
    return 0;
  }
  std::string line;
  // Every pass reads a line of each list at least once, so this ends.
  while (nextBlockLine(session, line)) {
    require(line.size() <= MAX_LINE_LENGTH);
    require(line.find_first_of("\r\n") == std::string::npos);
    require(session.dirListItem.size() <= MAX_LINE_LENGTH);
    checkWords(line);
  }
  require(!session.forEachActive && !session.cmdListStream && !session.dirListStream);
  return 0;
}
