// Work files on POSIX: created with O_EXCL and O_NOFOLLOW, so that no link
// and no file standing under the name is ever written through, and removed
// only while the name still stands for the file that was made.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/work_file_slots.h"

namespace platform {

namespace {

// A work file is a regular file: what takes the number of one removed (a
// link made in its place may) is not the same.
bool isSame(const struct stat& st, const FileIdentity& made) {
  return made.known && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_dev) == made.device &&
         static_cast<uint64_t>(st.st_ino) == made.number;
}

bool leftBehind(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid();
}

constexpr int WORK_FILE_SLOTS = 8;
constexpr size_t SLOT_PATH = 4096;
// The handler may run between any two stores here: `known` is cleared while
// the identity changes, and a slot that is not known removes only a file
// that isLeftBehindFile would take, which a file just made is too.
struct WorkFileSlot {
  volatile sig_atomic_t used = 0;
  volatile sig_atomic_t known = 0;
  char path[SLOT_PATH];
  volatile uint64_t device = 0;
  volatile uint64_t number = 0;
};
WorkFileSlot g_workFiles[WORK_FILE_SLOTS];

}  // namespace

File createNewText(const std::string& path, FileIdentity& made) {
  made = FileIdentity();
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return File();
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int saved = errno;
    close(fd);
    unlink(path.c_str());
    errno = saved;
    return File();
  }
  File stream(fdopen(fd, "w"));
  if (!stream) {
    int saved = errno;
    close(fd);
    unlink(path.c_str());
    errno = saved;
    return File();
  }
  made.device = static_cast<uint64_t>(st.st_dev);
  made.number = static_cast<uint64_t>(st.st_ino);
  made.known = true;
  return stream;
}

File openSameText(const std::string& path, const FileIdentity& made) {
  // Non-blocking: whatever took the name may be a FIFO.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) errno = ENOENT;
    return File();
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !isSame(st, made)) {
    close(fd);
    errno = ENOENT;
    return File();
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  File stream(fdopen(fd, "r"));
  if (!stream) close(fd);
  return stream;
}

void removeSameFile(const std::string& path, const FileIdentity& made) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && isSame(st, made)) unlink(path.c_str());
}

bool isLeftBehindFile(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && leftBehind(st);
}

bool removeLeftBehindFile(const std::string& path) {
  return isLeftBehindFile(path) && unlink(path.c_str()) == 0;
}

bool nameTaken(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

void setTerminationWorkFile(int slot, const std::string& path, const FileIdentity& made) {
  if (slot < 0 || slot >= WORK_FILE_SLOTS) return;
  WorkFileSlot& entry = g_workFiles[slot];
  entry.known = 0;
  if (path.empty() || path.size() >= SLOT_PATH) {
    entry.used = 0;
    return;
  }
  if (!entry.used || path != entry.path) {
    entry.used = 0;
    memcpy(entry.path, path.c_str(), path.size() + 1);
    entry.used = 1;
  }
  entry.device = made.device;
  entry.number = made.number;
  entry.known = made.known;
}

// lstat, geteuid and unlink only: this runs in the signal handler.
void removeTerminationWorkFiles() {
  for (WorkFileSlot& entry : g_workFiles) {
    if (!entry.used) continue;
    struct stat st;
    if (lstat(entry.path, &st) != 0) continue;
    FileIdentity made;
    made.device = entry.device;
    made.number = entry.number;
    made.known = entry.known != 0;
    if (made.known ? isSame(st, made) : leftBehind(st)) unlink(entry.path);
  }
}

}  // namespace platform
