#include "commands/dir.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "commands/list.h"
#include "library/calendar_names.h"
#include "library/console.h"
#include "library/diagnostics.h"
#include "library/loader.h"
#include "platform/platform.h"

namespace {

// The 24-character calendar text, as in "Mon Dec 21 02:26:58 2026".
std::string calendarText(time_t t) {
  struct tm local = platform::localTime(t);
  char text[64];
  snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", weekdayName(local.tm_wday),
           monthName(local.tm_mon), local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
           local.tm_year + 1900);
  return text;
}

// Only plain writable files go into the list a ForEach block walks.
bool listedForEach(const platform::DirEntry& entry) {
  const uint32_t skipped = platform::ATTR_READ_ONLY | platform::ATTR_HIDDEN |
                           platform::ATTR_SYSTEM | platform::ATTR_DIRECTORY;
  return (entry.attributes & skipped) == 0;
}

// Why a path a block line cannot carry stays out of the list, or empty when
// it can be listed. The list line has no escape for a double quote or a line
// end, and a ";" would cut the substituted command line short; a path longer
// than a block line's item holds (quotes included where it needs them) would
// be cut short. Each way the block would run on some other file.
std::string notListedBecause(const std::string& path) {
  const size_t odd = path.find_first_of("\"\r\n;");
  if (odd != std::string::npos) {
    switch (path[odd]) {
      case '"': return "its path holds a double quote";
      case ';': return "its path holds a \";\"";
      default: return "its path holds a line end";
    }
  }
  const size_t quotes = path.find_first_of(" \t") == std::string::npos ? 0 : 2;
  if (path.size() + quotes <= MAX_LINE_LENGTH) return std::string();
  return formatText("its path%s is %zu characters long, a block item holds %zu",
                    quotes ? " with its quotes" : "", path.size() + quotes, MAX_LINE_LENGTH);
}

const char* marker(const platform::DirEntry& entry, uint32_t attribute, const char* text) {
  return (entry.attributes & attribute) ? text : "";
}

}  // namespace

void listDirectory(Session& session, const std::string& pattern) {
  const std::string prefix = platform::directoryPart(pattern);
  platform::DirEntry entry;
  platform::SearchError error = platform::SearchError::None;
  platform::DirSearchHandle search = platform::findFirstEntry(pattern, entry, error);
  if (!search) {
    out("\n    %s\n",
        error == platform::SearchError::NotFound ? "File not found" : "Invalid file name");
    return;
  }

  session.dirListStream.reset();
  session.dirListStream = createWorkFile(WorkFile::DirList);
  if (!session.dirListStream) out("\nList Save failed!");
  session.dirListValid = false;

  out("\n  %s\n", quotedPath(pattern).c_str());
  int number = 1;
  do {
    out("\n   %2d %-32s %.24s %9lu %s%s%s%s%s", number++, entry.name.c_str(),
        calendarText(entry.writeTime).c_str(), static_cast<unsigned long>(entry.size),
        marker(entry, platform::ATTR_ARCHIVE, "A "), marker(entry, platform::ATTR_HIDDEN, "H "),
        marker(entry, platform::ATTR_READ_ONLY, "Ro "),
        marker(entry, platform::ATTR_DIRECTORY, "Dir "),
        marker(entry, platform::ATTR_SYSTEM, "Sys "));
    const std::string path = prefix + entry.name;
    if (session.dirListStream && listedForEach(entry)) {
      const std::string why = notListedBecause(path);
      if (why.empty()) {
        fprintf(session.dirListStream.get(), "\"%s\"\n", path.c_str());
      } else {
        out("\n        not in the For list: %s", why.c_str());
      }
    }
  } while (platform::findNextEntry(*search, entry));

  if (session.dirListStream) {
    // A list the disk did not take whole would make ForEach skip libraries.
    FILE* list = session.dirListStream.get();
    bool written = fflush(list) == 0 && !ferror(list);
    written = session.dirListStream.close() && written;
    if (written) {
      session.dirListValid = true;
    } else {
      out("\nList Save failed!");
    }
  }
}

void dirCommand(Session& session, Words& words) {
  if (session.forEachActive) {
    out("\n  Directory list not allowed");
    return;
  }
  if (words.size() == 1) words.push_back("*");
  addDefaultExtension(words[1], LIBRARY_EXTENSION);
  listDirectory(session, words[1]);
}
