// Atomic replacement of files, and the clean-up when a signal ends the
// program, on POSIX.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/platform.h"
#include "platform/temporary_name.h"
#include "platform/work_file_slots.h"

namespace platform {

namespace {

WriteFaults g_faults;

const int TERMINATING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// What the termination handler must do about the temporary files of writes
// in progress. The paths are copied in before the file is created, so the
// handler only reads fixed buffers and calls unlink and rename.
constexpr int TEMP_SLOTS = 16;
constexpr size_t SLOT_PATH = 4096;
enum SlotState : int { SLOT_FREE = 0, SLOT_REMOVE, SLOT_RENAME };
struct TempSlot {
  volatile sig_atomic_t state = SLOT_FREE;
  char temp[SLOT_PATH];
  char target[SLOT_PATH];
};
TempSlot g_slots[TEMP_SLOTS];

int claimSlot(const std::string& temp, const std::string& target) {
  if (temp.size() >= SLOT_PATH || target.size() >= SLOT_PATH) return -1;
  for (int i = 0; i < TEMP_SLOTS; ++i) {
    if (g_slots[i].state != SLOT_FREE) continue;
    memcpy(g_slots[i].temp, temp.c_str(), temp.size() + 1);
    memcpy(g_slots[i].target, target.c_str(), target.size() + 1);
    g_slots[i].state = SLOT_REMOVE;
    return i;
  }
  return -1;
}

void setSlot(int slot, SlotState state) {
  if (slot >= 0) g_slots[slot].state = state;
}

// Only unlink and rename: this also runs in the signal handler.
void settleSlots() {
  for (TempSlot& slot : g_slots) {
    if (slot.state == SLOT_REMOVE) unlink(slot.temp);
    // The old file was moved to its backup name and the new one is
    // complete: finishing the rename leaves a library under the name.
    if (slot.state == SLOT_RENAME) rename(slot.temp, slot.target);
    slot.state = SLOT_FREE;
  }
}

void onTermination(int signalNumber) {
  int saved = errno;
  removeTerminationWorkFiles();
  settleSlots();
  errno = saved;
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// A stream that takes g_faults.failWritesAfter bytes and then fails every
// write as a full disk would.
struct FaultyCookie {
  int fd;
  long long left;
};

ssize_t faultyWrite(void* cookie, const char* data, size_t size) {
  FaultyCookie* c = static_cast<FaultyCookie*>(cookie);
  size_t allowed = c->left > 0 ? static_cast<size_t>(c->left) : 0;
  if (allowed > size) allowed = size;
  size_t done = 0;
  while (done < allowed) {
    ssize_t n = write(c->fd, data + done, allowed - done);
    if (n < 0) return -1;
    done += static_cast<size_t>(n);
  }
  c->left -= static_cast<long long>(done);
  if (done < size) {
    errno = ENOSPC;
    return done > 0 ? static_cast<ssize_t>(done) : -1;
  }
  return static_cast<ssize_t>(done);
}

// The stream stands for the temporary file, which can be gone back into.
int faultySeek(void* cookie, off64_t* offset, int whence) {
  off64_t result = lseek64(static_cast<FaultyCookie*>(cookie)->fd, *offset, whence);
  if (result < 0) return -1;
  *offset = result;
  return 0;
}

int faultyClose(void* cookie) {
  FaultyCookie* c = static_cast<FaultyCookie*>(cookie);
  int result = close(c->fd);
  delete c;
  return result;
}

FILE* faultyStream(int fd) {
  cookie_io_functions_t functions{};
  functions.write = faultyWrite;
  functions.seek = faultySeek;
  functions.close = faultyClose;
  FILE* stream = fopencookie(new FaultyCookie{fd, g_faults.failWritesAfter}, "w", functions);
  // Unbuffered, so that the failure reaches the writer at the very write
  // that crosses the limit, not at the final flush.
  if (stream) setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

void syncFolder(const std::string& file) {
  std::string folder = directoryPart(file);
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The mode bits and owner of the file being replaced go to its successor;
// a new file gets what the umask gives a file created anew.
void takeOverAttributes(int fd, const std::string& target) {
  struct stat old;
  if (stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return;
  }
  struct stat now;
  if (fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Not allowed for this user: the group alone may still be.
      if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      }
    }
  }
  fchmod(fd, old.st_mode & 07777);
}

}  // namespace

std::string linkTarget(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    ssize_t got = readlink(current.c_str(), &link[0], link.size());
    if (got <= 0 || static_cast<size_t>(got) >= link.size()) return current;
    link.resize(static_cast<size_t>(got));
    current = link[0] == '/' ? link : directoryPart(current) + link;
  }
  return current;
}

ReplacingFile::ReplacingFile(const std::string& path, Mode mode, InPlace inPlace)
    : target_(linkTarget(path)) {
  struct stat st;
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      openError_ = EISDIR;
      return;
    }
    // A device or a FIFO has no name to rename onto: write it in place,
    // without waiting for a FIFO's reader.
    int fd = open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      openError_ = errno;
      return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    stream_.reset(fdopen(fd, "w"));
    if (!stream_) {
      openError_ = errno;
      close(fd);
    }
    return;
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string temp = temporaryName(target_, attempt);
    int slot = claimSlot(temp, target_);
    // Owner only while it fills: it may hold what only the owner may read
    // (the mode it ends with is set by finish).
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      openError_ = errno;
      setSlot(slot, SLOT_FREE);
      if (errno == EEXIST) continue;
      if (exists && inPlace == InPlace::WhenFolderRefuses &&
          (openError_ == EACCES || openError_ == EPERM)) {
        rewriteInPlace(mode);
      }
      return;
    }
    openError_ = 0;
    temp_ = temp;
    slot_ = slot;
    handle_ = fd;
    // The stream owns the descriptor from here on.
    stream_.reset(g_faults.failWritesAfter >= 0 ? faultyStream(fd) : fdopen(fd, "w"));
    if (!stream_) {
      openError_ = errno;
      close(fd);
      abandon();
    }
    return;
  }
}

// Opens the target itself for writing, from its start; nothing of it is
// cut before finish(), so a write abandoned before any byte was written
// leaves it whole. openError_ keeps the folder's refusal when the file
// cannot be written either.
void ReplacingFile::rewriteInPlace(Mode) {
  int fd = open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Nothing can be written: the file's own refusal is the one to name.
    openError_ = errno;
    return;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return;
  }
  stream_.reset(g_faults.failWritesAfter >= 0 ? faultyStream(fd) : fdopen(fd, "w"));
  if (!stream_) {
    openError_ = errno;
    close(fd);
    return;
  }
  openError_ = 0;
  handle_ = fd;
  rewriting_ = true;
}

ReplacingFile::~ReplacingFile() { abandon(); }

bool ReplacingFile::finish(File& stream) {
  if (!stream) {
    abandon();
    return false;
  }
  int failure = 0;
  if (fflush(stream.get()) != 0 || ferror(stream.get())) failure = errno ? errno : EIO;
  if (!temp_.empty() || rewriting_) {
    int fd = static_cast<int>(handle_);
    // A file written in place ends where the new data ends.
    if (!failure && rewriting_) {
      off_t end = ftello(stream.get());
      if (end < 0 || ftruncate(fd, end) != 0) failure = errno ? errno : EIO;
    }
    if (!failure && g_faults.failSync) failure = EIO;
    if (!failure && fsync(fd) != 0) failure = errno;
    if (!failure && !rewriting_) takeOverAttributes(fd, target_);
  }
  if (!closeFile(stream) && !failure) failure = errno ? errno : EIO;
  handle_ = -1;
  if (failure) {
    abandon();
    errno = failure;
    return false;
  }
  finished_ = true;
  return true;
}

bool ReplacingFile::putInPlace() {
  if (!finished_) return false;
  finished_ = false;
  if (temp_.empty()) return true;
  if (g_faults.failRename) errno = EIO;
  bool ok = !g_faults.failRename && rename(temp_.c_str(), target_.c_str()) == 0;
  if (ok) {
    setSlot(slot_, SLOT_FREE);
    slot_ = -1;
    temp_.clear();
    syncFolder(target_);
    return true;
  }
  abandon();
  return false;
}

ReplacingFile::Outcome ReplacingFile::putInPlaceWithBackup(const std::string& backup) {
  if (!finished_) return Outcome::ReplaceFailed;
  if (temp_.empty()) return Outcome::BackupFailed;  // written in place: nothing to keep
  bool linked = !g_faults.noHardLinks && link(target_.c_str(), backup.c_str()) == 0;
  if (!linked) {
    struct stat st;
    if (lstat(backup.c_str(), &st) == 0) {
      abandon();
      return Outcome::BackupFailed;
    }
    // Without hard links the old file must leave the name first; should a
    // signal end the program after that, its handler completes the rename.
    // The move and the change of what the handler does happen as one.
    sigset_t terminating, previous;
    sigemptyset(&terminating);
    for (int signalNumber : TERMINATING_SIGNALS) sigaddset(&terminating, signalNumber);
    sigprocmask(SIG_BLOCK, &terminating, &previous);
    bool moved = rename(target_.c_str(), backup.c_str()) == 0;
    if (moved) setSlot(slot_, SLOT_RENAME);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (!moved) {
      abandon();
      return Outcome::BackupFailed;
    }
  }
  if (putInPlace()) return Outcome::Done;
  if (linked) {
    unlink(backup.c_str());
  } else {
    rename(backup.c_str(), target_.c_str());
  }
  return Outcome::ReplaceFailed;
}

void ReplacingFile::abandon() {
  int saved = errno;  // what failed before, for the caller
  stream_.reset();
  handle_ = -1;
  rewriting_ = false;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  setSlot(slot_, SLOT_FREE);
  slot_ = -1;
  finished_ = false;
  errno = saved;
}

void abandonReplacements() { settleSlots(); }

void setWriteFaults(const WriteFaults& faults) { g_faults = faults; }

void installTerminationCleanup() {
  for (int signalNumber : TERMINATING_SIGNALS) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    struct sigaction previous;
    if (sigaction(signalNumber, nullptr, &previous) != 0) continue;
    // A signal the caller chose to ignore (nohup, say) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    sigaction(signalNumber, &action, nullptr);
  }
}

bool lockCurrentFolder() {
  static int fd = -1;
  if (fd >= 0) return true;
  fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  bool held = errno == EWOULDBLOCK;
  close(fd);
  fd = -1;
  return !held;
}

unsigned long processId() { return static_cast<unsigned long>(getpid()); }

}  // namespace platform
