/*
 * Chooses file names for the footprints of a library folder, writes and parses the text record of
 * those files, and puts content on disk through a replacement file. Naming runs in two rounds:
 * names are grouped by their case-folded fileNameBase and each group settles who keeps that form,
 * then the rest get hash suffixes checked against the names already taken. readMap filters what it
 * parses, since the text may have been edited by hand. No state outlives a call.
 */
#include "kicad/kicad_library.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>

#include "kicad/kicad_text.h"
#include "platform/platform.h"

namespace kicad {

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const char* const MAP_HEADER =
    "# Footprint files written by Kestrin's KiCad export: file name, tab, footprint name\n";

}  // namespace

std::string foldedFileName(const std::string& name) {
  std::string text = name;
  // The cast comes first because tolower is undefined for a negative char.
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string libraryFolder(const std::string& folder) {
  std::string path = folder;
  // Stops at one character, so a bare "/" stays a root instead of becoming an empty path.
  while (path.size() > 1 && (path.back() == '/' || path.back() == platform::pathSeparator())) {
    path.pop_back();
  }
  if (!endsWith(path, LIBRARY_FOLDER_EXTENSION)) path += LIBRARY_FOLDER_EXTENSION;
  return path;
}

std::string hashSuffix(const std::string& name) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : name) {
    // Xor before multiply is what makes this FNV-1a; the unsigned product wraps modulo 2^32. An
    // empty name gives the start value, "~811c9dc5".
    hash ^= c;
    hash *= 16777619u;
  }
  char text[16];
  snprintf(text, sizeof text, "~%08x", hash);
  return text;
}

std::vector<std::string> fileNameBases(const std::vector<std::string>& names) {
  const size_t count = names.size();
  std::vector<std::string> bases(count);
  std::map<std::string, std::vector<size_t>> groups;  // folded base -> names giving it
  for (size_t i = 0; i < count; ++i) {
    bases[i] = fileNameBase(names[i]);
    groups[foldedFileName(bases[i])].push_back(i);
  }
  std::set<std::string> taken;  // folded
  std::vector<size_t> suffixed;
  for (auto& group : groups) {
    std::vector<size_t>& members = group.second;
    if (members.size() == 1) {
      taken.insert(group.first);
      continue;
    }
    // The byte-wise smallest valid name keeps it (the first of exact repeats).
    size_t keeper = count;
    // A changed name never becomes keeper: "A/B" and "A:B" alone leave keeper at count, and both
    // are suffixed.
    for (size_t i : members) {
      if (bases[i] == names[i] && (keeper == count || names[i] < names[keeper])) keeper = i;
    }
    if (keeper != count) taken.insert(group.first);
    for (size_t i : members) {
      if (i != keeper) suffixed.push_back(i);
    }
  }
  // Groups come in order of folded base, so the losers are sorted again by original name; the
  // index decides only between exact repeats.
  std::stable_sort(suffixed.begin(), suffixed.end(), [&](size_t a, size_t b) {
    return names[a] != names[b] ? names[a] < names[b] : a < b;
  });
  // Runs after every group is settled, so a suffixed name cannot take one that another name keeps.
  // The hash is of the original name, which parts "Pad/1" from "Pad:1" though both have the base
  // "Pad_1".
  for (size_t i : suffixed) {
    const std::string candidate = bases[i] + hashSuffix(names[i]);
    std::string name = candidate;
    for (unsigned copy = 2; taken.count(foldedFileName(name)) != 0; ++copy) {
      name = candidate + "~" + std::to_string(copy);
    }
    taken.insert(foldedFileName(name));
    bases[i] = name;
  }
  return bases;
}

std::string mapText(const std::vector<MapEntry>& entries) {
  std::string text = MAP_HEADER;
  for (const MapEntry& entry : entries) {
    text += entry.fileName + "\t" + entry.footprintName + "\n";
  }
  return text;
}

std::vector<MapEntry> readMap(const std::string& text) {
  std::vector<MapEntry> entries;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // Without a final newline this lands one past the size, which still ends the loop.
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    MapEntry entry{line.substr(0, tab), line.substr(tab + 1)};
    const std::string& file = entry.fileName;
    // The strict size test refuses a bare ".kicad_mod", and the fileNameBase comparison refuses
    // device names such as "con.kicad_mod".
    const bool plain = file.size() > strlen(FOOTPRINT_FILE_EXTENSION) && file[0] != '.' &&
                       endsWith(file, FOOTPRINT_FILE_EXTENSION) &&
                       file.find_first_of("/\\:") == std::string::npos &&
                       fileNameBase(file) == file;
    if (plain) entries.push_back(entry);
  }
  return entries;
}

bool writeFileReplacing(const std::string& path, const std::string& content, std::string& error,
                        int& errorNumber) {
  platform::ReplacingFile file(path, platform::ReplacingFile::Mode::Binary);
  platform::File stream = file.takeStream();
  errno = 0;
  bool ok = static_cast<bool>(stream);
  if (ok) {
    errno = 0;
    // Evaluation stops at the first failure, so putInPlace runs only after a full write and a
    // successful finish.
    ok = fwrite(content.data(), 1, content.size(), stream.get()) == content.size() &&
         file.finish(stream) && file.putInPlace();
  }
  errorNumber = 0;
  if (!ok) {
    errorNumber = errno;
    int shown = errno;
    if (shown == 0) {
      // The one refusal without an errno: a folder stands where the file goes.
      std::error_code ignored;
      shown = std::filesystem::is_directory(path, ignored) ? EISDIR : EIO;
    }
    error = strerror(shown);
  }
  return ok;
}

}  // namespace kicad
