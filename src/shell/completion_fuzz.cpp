// Fuzzes Tab completion: the input is footprint names, one a line, and last
// the typed line. A finished completion must read back, through the word
// splitter, as the words typed before it and then one of the names (or of the
// files in the current directory).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/command_table.h"
#include "shell/completion.h"
#include "shell/interpreter.h"

namespace {

void require(bool condition) {
  if (!condition) abort();
}

std::string lowered(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

bool isCommandWord(const std::string& word) {
  for (const Command& command : commands()) {
    if (lowered(command.name) == lowered(word)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  Session session;
  std::vector<std::string> names;
  size_t at = 0;
  for (size_t end; (end = input.find('\n', at)) != std::string::npos; at = end + 1) {
    names.push_back(input.substr(at, end - at).substr(0, MAX_NAME_LENGTH));
    session.openLibrary.footprints.push_back(std::make_unique<Footprint>());
    session.openLibrary.footprints.back()->name = names.back();
  }
  std::string typed = input.substr(at);
  // File names come from the current directory only: a directory part would
  // list any directory of the machine.
  if (typed.find('/') != std::string::npos) return 0;

  Completion completion = completeLine(session, typed);
  require(completion.wordStart <= typed.size());
  const std::string word = typed.substr(completion.wordStart);
  if (completion.replacement == word || !completion.choices.empty()) return 0;
  const std::string& replacement = completion.replacement;
  if (replacement.empty() || replacement.back() != ' ') return 0;

  Words before = splitArguments(typed.substr(0, completion.wordStart));
  Words after = splitArguments(typed.substr(0, completion.wordStart) + replacement);
  if (before.size() >= 256) return 0;
  require(after.size() == before.size() + 1);
  require(std::equal(before.begin(), before.end(), after.begin()));
  const std::string& completed = after.back();
  if (before.empty()) {
    require(isCommandWord(completed));
  } else if (std::find(names.begin(), names.end(), completed) == names.end()) {
    platform::File file = platform::openText(completed, "r");
    require(file != nullptr);
  }
  return 0;
}
