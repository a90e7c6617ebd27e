// Everything that differs between the operating systems. No other file tests
// which platform it is on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

namespace platform {

// The one character that separates path components.
char pathSeparator();

// The part after the last separator (the whole path when there is none).
std::string lastComponent(const std::string& path);
// Everything up to and including the last separator; empty when there is none.
std::string directoryPart(const std::string& path);

// An open file that closes itself: every stream the program opens is held in
// one, so that no early return leaves a file open.
struct FileCloser {
  void operator()(FILE* stream) const;
};
using File = std::unique_ptr<FILE, FileCloser>;

// Closes the file now (nothing for an empty one). False when the close
// failed: the last of the data written may not have reached the file.
bool closeFile(File& file);

// Opens a text file: mode "r" to read, "w" to write, "a" to append. Reading
// code accepts LF and CR LF; written lines end as the platform's text files do.
File openText(const std::string& path, const char* mode);

// As openText(path, "r"), but empty also for a file that opens and cannot be
// read (a directory opens on POSIX; its first read fails).
File openReadableText(const std::string& path);

// Attribute bits as the directory search reports them.
constexpr uint32_t ATTR_READ_ONLY = 0x01;
constexpr uint32_t ATTR_HIDDEN = 0x02;
constexpr uint32_t ATTR_SYSTEM = 0x04;
constexpr uint32_t ATTR_DIRECTORY = 0x10;
constexpr uint32_t ATTR_ARCHIVE = 0x20;

// Attributes of the file `path` (bit 0: read-only), 0 when there is none.
uint32_t fileAttributes(const std::string& path);

enum class RemoveResult { Removed, AccessDenied, Failed };
RemoveResult removeFile(const std::string& path);

// Directory search for a wildcard pattern.
struct DirEntry {
  uint32_t attributes = 0;
  time_t writeTime = 0;
  uint32_t size = 0;
  std::string name;  // without directory
};
enum class SearchError { None, NotFound, OutOfMemory, Invalid };
struct DirSearch;  // opaque
struct DirSearchEnd {
  void operator()(DirSearch* search) const;
};
// A running search; it ends when the handle goes.
using DirSearchHandle = std::unique_ptr<DirSearch, DirSearchEnd>;

// Starts a search with the first entry; empty, with `error` set, on failure.
DirSearchHandle findFirstEntry(const std::string& pattern, DirEntry& entry, SearchError& error);
bool findNextEntry(DirSearch& search, DirEntry& entry);

// The directory of the running executable, ending in a separator; empty when
// it cannot be found.
std::string executableDirectory();

// Whether the command shell expands "*" and "?" in the program's arguments
// before the program sees them (POSIX shells do, the Windows one does not).
bool shellExpandsWildcards();

// Whether anything (a file, a directory, ...) exists at `path`.
bool pathExists(const std::string& path);

// Local calendar time of `t`.
struct tm localTime(time_t t);

}  // namespace platform
