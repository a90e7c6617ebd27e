#include "shell/completion.h"

#include <algorithm>

#include "platform/platform.h"
#include "shell/command_table.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A word of the typed line, read the way splitArguments reads it.
struct TypedWord {
  size_t start = 0;
  std::string text;  // without quotes, \" read as "
  bool quoted = false;
};

// The words before the cursor; the last is the one the cursor is in (empty
// when the cursor follows a blank or a closing quote).
std::vector<TypedWord> typedWords(const std::string& typed) {
  std::vector<TypedWord> words;
  const size_t end = typed.size();
  size_t at = 0;
  while (at < end && isBlank(typed[at])) ++at;
  bool cursorInWord = false;
  while (at < end) {
    TypedWord word;
    word.start = at;
    bool closed = false;
    auto take = [&] {
      if (typed[at] == '\\' && at + 1 < end && typed[at + 1] == '"') ++at;
      word.text += typed[at++];
    };
    if (typed[at] == '"') {
      word.quoted = true;
      ++at;
      while (at < end && typed[at] != '"') take();
      if (at < end) {
        ++at;
        closed = true;
      }
    } else {
      while (at < end && !isBlank(typed[at])) take();
    }
    words.push_back(word);
    cursorInWord = at == end && !closed;
    while (at < end && isBlank(typed[at])) ++at;
  }
  if (!cursorInWord) {
    TypedWord next;
    next.start = end;
    words.push_back(next);
  }
  return words;
}

struct Candidate {
  std::string text;    // the whole word
  std::string listed;  // as shown among several
  bool final = true;   // false for a directory, which goes on
};

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Command words match in either case. Typed in lower case, or in capitals
// from two letters on, a word is completed in that case; otherwise as the
// command table spells it.
void addCommandWords(const std::string& prefix, std::vector<Candidate>& candidates) {
  auto count = [&prefix](char from, char to) {
    return std::count_if(prefix.begin(), prefix.end(),
                         [=](char c) { return c >= from && c <= to; });
  };
  bool anyLower = count('a', 'z') > 0;
  bool anyUpper = count('A', 'Z') > (anyLower ? 0 : 1);
  for (const Command& command : commands()) {
    std::string word = command.name;
    if (word.size() < prefix.size()) continue;
    bool matches = true;
    for (size_t i = 0; i < prefix.size() && matches; ++i)
      matches = lower(word[i]) == lower(prefix[i]);
    if (!matches) continue;
    if (anyLower && !anyUpper) std::transform(word.begin(), word.end(), word.begin(), lower);
    if (anyUpper && !anyLower) std::transform(word.begin(), word.end(), word.begin(), upper);
    candidates.push_back({word, word, true});
  }
}

// An empty name, or one with ';' or a line end, cannot be typed as a word.
bool typable(const std::string& name) {
  return !name.empty() && name.find_first_of(";\r\n") == std::string::npos;
}

void addFootprintNames(const Session& session, const std::string& prefix,
                       std::vector<Candidate>& candidates) {
  for (const auto& footprint : session.openLibrary.footprints) {
    const std::string& name = footprint->name;
    if (startsWith(name, prefix) && typable(name)) candidates.push_back({name, name, true});
  }
}

void addFileNames(const std::string& prefix, std::vector<Candidate>& candidates,
                  bool foldersOnly = false) {
  const std::string directory = platform::directoryPart(prefix);
  const std::string namePrefix = platform::lastComponent(prefix);
  platform::DirEntry entry;
  platform::SearchError error;
  platform::DirSearchHandle search = platform::findFirstEntry(directory + "*", entry, error);
  if (!search) return;
  do {
    const std::string& name = entry.name;
    if (name == "." || name == ".." || !startsWith(name, namePrefix) || !typable(name)) continue;
    if (name[0] == '.' && (namePrefix.empty() || namePrefix[0] != '.')) continue;
    bool isDirectory = (entry.attributes & platform::ATTR_DIRECTORY) != 0;
    if (foldersOnly && !isDirectory) continue;
    std::string listed = isDirectory ? name + platform::pathSeparator() : name;
    candidates.push_back({directory + listed, listed, !isDirectory});
  } while (platform::findNextEntry(*search, entry));
}

// What word `index` (1 and up) of the command line names.
Completes argumentAt(const std::vector<TypedWord>& words, size_t index) {
  const Command* command = findCommand(words[0].text);
  Completes completes = command ? command->completes : Completes::Nothing;
  if (completes == Completes::Footprints) {
    const std::string& word = words[index].text;
    return word.empty() || word[0] != '/' ? Completes::Footprint : Completes::Nothing;
  }
  if (completes == Completes::FileThenFootprints) {
    return index == 1 ? Completes::File : Completes::Footprint;
  }
  if (completes == Completes::FolderThenFootprints) {
    return index == 1 ? Completes::Folder : Completes::Footprint;
  }
  return index == 1 ? completes : Completes::Nothing;
}

// The word as it is typed: quoted when asked for or when it holds a blank,
// with \" for a quote inside; a finished word gets its closing quote and a
// blank after it. A quoted word ending in a backslash cannot be closed (the
// two would read as a quote inside it): it is left open, to end the line.
std::string written(const std::string& text, bool quoted, bool finished) {
  quoted = quoted || std::any_of(text.begin(), text.end(), isBlank);
  if (quoted && !text.empty() && text.back() == '\\') finished = false;
  std::string word = quoted ? "\"" : "";
  for (char c : text) {
    if (c == '"') word += '\\';
    word += c;
  }
  if (finished) word += quoted ? "\" " : " ";
  return word;
}

std::string sharedStart(const std::vector<Candidate>& candidates) {
  std::string shared = candidates[0].text;
  for (const Candidate& candidate : candidates) {
    size_t n = 0;
    while (n < shared.size() && n < candidate.text.size() && shared[n] == candidate.text[n]) ++n;
    shared.resize(n);
  }
  return shared;
}

}  // namespace

Completion completeLine(const Session& session, const std::string& typed) {
  Completion completion;
  std::vector<TypedWord> words = typedWords(typed);
  const TypedWord& word = words.back();
  completion.wordStart = word.start;
  completion.replacement = typed.substr(word.start);
  // After a ';' the rest of the line is a comment.
  if (typed.find(';') != std::string::npos) return completion;

  std::vector<Candidate> candidates;
  if (words.size() == 1) {
    addCommandWords(word.text, candidates);
  } else {
    Completes argument = argumentAt(words, words.size() - 1);
    if (argument == Completes::Footprint || argument == Completes::FileOrFootprint) {
      addFootprintNames(session, word.text, candidates);
    }
    if (argument == Completes::File || argument == Completes::FileOrFootprint) {
      addFileNames(word.text, candidates);
    }
    if (argument == Completes::Folder) addFileNames(word.text, candidates, true);
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.text < b.text; });
  candidates.erase(
      std::unique(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.text == b.text; }),
      candidates.end());
  if (candidates.empty()) return completion;
  if (candidates.size() == 1) {
    completion.replacement = written(candidates[0].text, word.quoted, candidates[0].final);
    return completion;
  }
  std::string shared = sharedStart(candidates);
  // The word as typed may be longer in its own case (command words).
  if (shared.size() >= word.text.size())
    completion.replacement = written(shared, word.quoted, false);
  for (const Candidate& candidate : candidates) completion.choices.push_back(candidate.listed);
  return completion;
}
