// The POSIX side of the platform layer.
#include <dirent.h>
#include <sched.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "platform/ascii.h"
#include "platform/platform.h"

namespace platform {

namespace {
// The largest block the GNU C library's allocator cuts from a heap (half of
// a thread's heap).
constexpr size_t MAX_THREAD_HEAP_RESERVE = 32u << 20;
}  // namespace


char pathSeparator() { return '/'; }

bool isPathSeparator(char c) { return c == '/'; }

// A path without a slash comes back whole, and one that ends in a slash gives an empty name.
std::string lastComponent(const std::string& path) {
  size_t at = path.rfind('/');
  return at == std::string::npos ? path : path.substr(at + 1);
}

// The slash stays on, so directoryPart(path) + lastComponent(path) is path again and a name can be
// appended as it is. Without a slash the result is empty, not ".".
std::string directoryPart(const std::string& path) {
  size_t at = path.rfind('/');
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

File openText(const std::string& path, const char* mode) {
  // Binary and text are the same here; reading code strips a CR before LF.
  return File(fopen(path.c_str(), mode));
}

File openReadableText(const std::string& path) {
  // Non-blocking, so that opening a FIFO does not wait for its writer; the
  // regular file it then must be never blocks anyway.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return File();
  struct stat st;
  // Tested on the open descriptor and not on the path, so the file checked is the very one that
  // will be read, even if the name is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    // Set after close(), which could itself change errno.
    errno = EINVAL;
    return File();
  }
  // Only the open needed the flag; reads through the stream block as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  File stream(fdopen(fd, "r"));
  // fdopen takes over the descriptor only when it succeeds, so after a failure it would leak
  // without this.
  if (!stream) close(fd);
  return stream;
}

File openPrivateAppend(const std::string& path) {
  // The mode 0600 counts only when this call creates the file; an existing one keeps its mode.
  // O_APPEND makes each write go to the current end, even if another process has appended since.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return File();
  File stream(fdopen(fd, "a"));
  if (!stream) close(fd);
  return stream;
}

namespace {

// Inode numbers repeat from one file system to the next, so a file is told apart only by device
// and number together.
FileIdentity identityOf(const struct stat& st) {
  FileIdentity identity;
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.number = static_cast<uint64_t>(st.st_ino);
  identity.known = true;
  return identity;
}

}  // namespace

// stat follows symbolic links, so a link has the identity of its target.
FileIdentity fileIdentity(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return FileIdentity();
  return identityOf(st);
}

FileIdentity fileIdentity(FILE* stream) {
  struct stat st;
  if (!stream || fstat(fileno(stream), &st) != 0) return FileIdentity();
  return identityOf(st);
}

// Tries a real open instead of judging by mode bits. A directory passes here, though
// openReadableText refuses it.
bool opensForReading(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

namespace {

// Only the owner's write bit counts: 0444 and 0464 are read-only, 0644 is not.
bool readOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// Builds the attribute bits from the mode and the name. A directory ".git" with mode 0755 gives
// ATTR_DIRECTORY | ATTR_HIDDEN; a socket or device gets ATTR_SYSTEM.
uint32_t attributesOf(const std::string& name, const struct stat& st) {
  uint32_t attributes = 0;
  if (readOnlyMode(st.st_mode)) attributes |= ATTR_READ_ONLY;
  if (S_ISDIR(st.st_mode)) {
    attributes |= ATTR_DIRECTORY;
  } else if (!S_ISREG(st.st_mode)) {
    attributes |= ATTR_SYSTEM;
  }
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") {
    attributes |= ATTR_HIDDEN;
  }
  return attributes;
}

}  // namespace

// The result 0 is ambiguous: a missing file gives it, and so does a plain, writable, visible one.
// pathExists tells them apart.
uint32_t fileAttributes(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return attributesOf(lastComponent(path), st);
}

bool shellExpandsWildcards() { return true; }

bool pathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

RemoveResult removeFile(const std::string& path) {
  struct stat st;
  // unlink asks for write permission on the directory, not on the file, so without this check a
  // read-only file would simply go. lstat, because unlink removes a link itself and not its
  // target.
  if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && readOnlyMode(st.st_mode)) {
    return RemoveResult::AccessDenied;
  }
  if (unlink(path.c_str()) == 0) return RemoveResult::Removed;
  if (errno == EACCES || errno == EPERM) return RemoveResult::AccessDenied;
  return RemoveResult::Failed;
}

// The matches are all read and sorted before the first is handed out, so later changes to the
// directory do not show. next is the index of the entry findNextEntry gives out next.
struct DirSearch {
  std::vector<DirEntry> entries;
  size_t next = 0;
};

namespace {

// "*" any run, "?" one character, ASCII letters compared without case.
bool wildcardMatch(const char* pattern, const char* name) {
  // Only the latest star is ever retried: starPattern is what follows it, starName where its run
  // ends. With "*ab" and "aab", "a" matches, "b" fails on the second "a", the run grows to one
  // character, and "ab" then fits.
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' || (*pattern && asciiLower(*pattern) == asciiLower(*name))) {
      ++pattern;
      ++name;
    } else if (starPattern) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // Stars left over match an empty run; anything else would need characters the name no longer
  // has. "*.*" therefore needs a real dot.
  return *pattern == '\0';
}

// Names that differ only in case are settled by the last line, so the order does not depend on
// readdir: "A" comes before "a". The casts to unsigned put bytes above 127 after ASCII.
bool nameOrder(const DirEntry& a, const DirEntry& b) {
  size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(asciiLower(a.name[i]));
    unsigned char y = static_cast<unsigned char>(asciiLower(b.name[i]));
    if (x != y) return x < y;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

}  // namespace

void DirSearchEnd::operator()(DirSearch* search) const { delete search; }

// Wildcards work in the last component only; the directory part is taken literally. When the
// handle is null, error tells why and entry is untouched.
DirSearchHandle findFirstEntry(const std::string& pattern, DirEntry& entry,
                               SearchError& error) {
  std::string directory = directoryPart(pattern);
  std::string namePattern = lastComponent(pattern);
  error = SearchError::None;
  if (namePattern.empty()) {
    error = SearchError::NotFound;
    return nullptr;
  }
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) {
    error = (errno == ENOMEM) ? SearchError::OutOfMemory
            : (errno == ENOENT || errno == ENOTDIR) ? SearchError::NotFound
                                                     : SearchError::Invalid;
    return nullptr;
  }
  DirSearchHandle search(new DirSearch);
  while (struct dirent* d = readdir(dir)) {
    if (!wildcardMatch(namePattern.c_str(), d->d_name)) continue;
    struct stat st;
    std::string full = directory + d->d_name;
    // The lstat is for a dangling link, which is listed with its own data. An entry deleted since
    // readdir fails both calls and is skipped.
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;
    DirEntry e;
    e.name = d->d_name;
    e.attributes = attributesOf(e.name, st);
    e.writeTime = st.st_mtime;
    e.size = static_cast<uint32_t>(st.st_size);
    search->entries.push_back(e);
  }
  closedir(dir);
  if (search->entries.empty()) {
    error = SearchError::NotFound;
    return nullptr;
  }
  std::sort(search->entries.begin(), search->entries.end(), nameOrder);
  entry = search->entries[0];
  search->next = 1;
  return search;
}

bool findNextEntry(DirSearch& search, DirEntry& entry) {
  if (search.next >= search.entries.size()) return false;
  entry = search.entries[search.next++];
  return true;
}

std::string executableDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t got = readlink("/proc/self/exe", buffer.data(), PATH_MAX);
  if (got <= 0) return std::string();
  // readlink writes no terminating NUL, so the length must come from got.
  return directoryPart(std::string(buffer.data(), static_cast<size_t>(got)));
}

bool makeDirectories(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) == 0) return !path.empty() && S_ISDIR(st.st_mode);
  // Trailing slashes are passed over, so the parent of "a/b/" is "a" and not "a/b". A parentEnd of
  // 0, as in "/a", means the root, which needs no making.
  size_t last = path.find_last_not_of('/');
  if (last == std::string::npos) return false;
  size_t parentEnd = path.rfind('/', last);
  if (parentEnd != std::string::npos && parentEnd > 0 &&
      !makeDirectories(path.substr(0, parentEnd))) {
    return false;
  }
  // EEXIST covers a directory that another process made after the stat above.
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool isTerminal(FILE* stream) { return stream && isatty(fileno(stream)) == 1; }

struct tm localTime(time_t t) {
  struct tm result;
  memset(&result, 0, sizeof result);
  localtime_r(&t, &result);
  return result;
}

unsigned processorCount() {
#if defined(__linux__)
  cpu_set_t set;
  // The processors this process may run on can be fewer than those online. If the call fails, the
  // online count serves instead.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

bool textReadsAsBytes() { return true; }

void reserveThreadHeap(size_t bytes) {
#if defined(__GLIBC__)
  // A block this large would be mapped on its own rather than cut from the
  // thread's heap; with the threshold above it, the heap grows for it in one
  // step and, given back, stays grown (its pages returned to the system).
  // Set once, the threshold stays (the allocator no longer moves it itself).
  static const bool raised = mallopt(M_MMAP_THRESHOLD, static_cast<int>(MAX_THREAD_HEAP_RESERVE)) == 1;
  if (!raised) return;
  // The margin keeps the block and the allocator's own header below the threshold: the largest
  // request is 33554432 - 4096 = 33550336 bytes.
  if (bytes > MAX_THREAD_HEAP_RESERVE - 4096) bytes = MAX_THREAD_HEAP_RESERVE - 4096;
  // Through a volatile, or the compiler drops the pair as doing nothing.
  void* volatile block = malloc(bytes);
  free(block);
#else
  (void)bytes;
#endif
}

void releaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// The target holds the bare descriptor, so it is of use only while the stream stays open.
WriteBackTarget writeBackTarget(FILE* stream) {
  WriteBackTarget target;
  target.descriptor = stream ? fileno(stream) : -1;
  return target;
}

void startWriteBack(const WriteBackTarget& target) {
#if defined(__linux__)
  // Offset 0 and length 0 mean the whole file. This starts the writing without waiting for it to
  // finish, and bytes still in the stream's buffer are not included.
  if (target.descriptor >= 0) sync_file_range(target.descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)target;
#endif
}

void startWriteBack(FILE* stream) { startWriteBack(writeBackTarget(stream)); }

bool seekTo(FILE* stream, uint64_t offset) {
  // A larger offset would not survive the cast to the signed off_t.
  if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// Gives a second stream with its own position, but only if path still leads to the file that is
// open: device and inode must both match.
File reopenForReading(FILE* stream, const std::string& path) {
  struct stat was;
  if (!stream || fstat(fileno(stream), &was) != 0) return File();
  File again = openReadableText(path);
  struct stat now;
  if (!again || fstat(fileno(again.get()), &now) != 0 || now.st_dev != was.st_dev ||
      now.st_ino != was.st_ino) {
    return File();
  }
  return again;
}

// Bytes not yet flushed from the stream are not counted. The stream must not be null.
int64_t streamFileSize(FILE* stream) {
  struct stat st;
  if (fstat(fileno(stream), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace platform
