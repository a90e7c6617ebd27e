// Atomic replacement of files, and the clean-up when the console ends the
// program, on Windows.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/temporary_name.h"
#include "platform/work_file_slots.h"

namespace platform {

namespace {

// Replaces a file by filling a temporary one beside it and moving that over the target. The
// constructor creates the temporary file, finish flushes and closes it, and only then will
// putInPlace or putInPlaceWithBackup do the move; a failure on the way goes through abandon, which
// deletes the temporary file. The paths are also kept in g_slots, where the console handler finds
// them without touching a ReplacingFile. g_faults makes chosen steps fail on request.
WriteFaults g_faults;

std::wstring wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The length -1 makes the count include the terminator: "abc" gives 4, and the resize below cuts
  // the result back to 3. A failed conversion gives an empty string.
  int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring result(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &result[0], size);
  result.resize(static_cast<size_t>(size - 1));
  return result;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &result[0], size, nullptr, nullptr);
  result.resize(static_cast<size_t>(size - 1));
  return result;
}

// What the console handler must do about the temporary files of writes in
// progress; it runs on a thread of its own, so the paths are fixed buffers
// filled before each file is created.
constexpr int TEMP_SLOTS = 16;
constexpr size_t SLOT_PATH = 1024;
enum SlotState : LONG { SLOT_FREE = 0, SLOT_REMOVE, SLOT_RENAME };
struct TempSlot {
  volatile LONG state = SLOT_FREE;
  wchar_t temp[SLOT_PATH];
  wchar_t target[SLOT_PATH];
};
TempSlot g_slots[TEMP_SLOTS];

// Returns -1 when a path has 1024 characters or more, or when all 16 slots are taken; the write
// then goes ahead without the console handler knowing of it.
int claimSlot(const std::wstring& temp, const std::wstring& target) {
  if (temp.size() >= SLOT_PATH || target.size() >= SLOT_PATH) return -1;
  for (int i = 0; i < TEMP_SLOTS; ++i) {
    if (g_slots[i].state != SLOT_FREE) continue;
    memcpy(g_slots[i].temp, temp.c_str(), (temp.size() + 1) * sizeof(wchar_t));
    memcpy(g_slots[i].target, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
    // Set last, once both paths are complete, so that the handler never acts on a half-filled
    // slot.
    InterlockedExchange(&g_slots[i].state, SLOT_REMOVE);
    return i;
  }
  return -1;
}

void setSlot(int slot, SlotState state) {
  if (slot >= 0) InterlockedExchange(&g_slots[slot].state, state);
}

void settleSlots() {
  for (TempSlot& slot : g_slots) {
    // Reading and freeing in one step means that the handler's thread and abandonReplacements
    // cannot both act on the same slot.
    LONG state = InterlockedExchange(&slot.state, SLOT_FREE);
    if (state == SLOT_REMOVE) DeleteFileW(slot.temp);
    if (state == SLOT_RENAME) {
      MoveFileExW(slot.temp, slot.target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
  }
}

BOOL WINAPI onConsoleEvent(DWORD) {
  removeTerminationWorkFiles();
  settleSlots();
  return FALSE;  // the default handler ends the process
}

// Never gives 0, so callers can store the result as a failure whatever the code was.
int errnoOf(DWORD code) {
  switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    default:
      return EIO;
  }
}

// Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
// which could be seen half done.
bool moveReplacing(const std::string& from, const std::string& to) {
  return MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

std::string linkTarget(const std::string& path) {
  DWORD attributes = GetFileAttributesW(wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return path;
  }
  // Access 0 asks for no right to the data, only for a handle to query. Without
  // FILE_FLAG_OPEN_REPARSE_POINT the open follows the link, so the handle stands for the file at
  // its end.
  HANDLE handle = CreateFileW(wide(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return path;
  wchar_t buffer[SLOT_PATH];
  DWORD got = GetFinalPathNameByHandleW(handle, buffer, SLOT_PATH, VOLUME_NAME_DOS);
  CloseHandle(handle);
  // A result of SLOT_PATH or more is the size needed, not a length written, so the buffer holds no
  // usable path.
  if (got == 0 || got >= SLOT_PATH) return path;
  std::wstring result(buffer, got);
  if (result.compare(0, 4, L"\\\\?\\") == 0) result = result.substr(4);
  return narrow(result);
}

ReplacingFile::ReplacingFile(const std::string& path, Mode mode, InPlace inPlace)
    : target_(linkTarget(path)) {
  DWORD attributes = GetFileAttributesW(wide(target_).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    openError_ = EISDIR;
    return;
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string temp = temporaryName(target_, attempt);
    // Claimed before the file is created, so that there is no moment when the file exists and the
    // handler has no record of it.
    int slot = claimSlot(wide(temp), wide(target_));
    // FILE_SHARE_DELETE lets the handler delete the file by name while this stream still has it
    // open. CREATE_NEW fails if the name is taken.
    HANDLE handle = CreateFileW(wide(temp).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD code = GetLastError();
      openError_ = errnoOf(code);
      setSlot(slot, SLOT_FREE);
      // Only a taken name is worth another try. After 100 of them stream_ is empty and openError_
      // holds EIO, which is what errnoOf gives for this code.
      if (code == ERROR_FILE_EXISTS) continue;
      if (attributes != INVALID_FILE_ATTRIBUTES && inPlace == InPlace::WhenFolderRefuses &&
          code == ERROR_ACCESS_DENIED) {
        rewriteInPlace(mode);
      }
      return;
    }
    openError_ = 0;
    temp_ = temp;
    slot_ = slot;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                             _O_WRONLY | (mode == Mode::Binary ? _O_BINARY : _O_TEXT));
    if (fd < 0) {
      openError_ = EIO;
      CloseHandle(handle);
      abandon();
      return;
    }
    // Kept for finish, which needs the raw handle; the descriptor owns it by now, so closing the
    // stream closes it too.
    handle_ = reinterpret_cast<intptr_t>(handle);
    stream_.reset(_fdopen(fd, mode == Mode::Binary ? "wb" : "wt"));
    if (!stream_) {
      openError_ = EIO;
      _close(fd);
      abandon();
    }
    return;
  }
}

// Opens the target itself for writing, from its start; nothing of it is
// cut before finish(), so a write abandoned before any byte was written
// leaves it whole.
void ReplacingFile::rewriteInPlace(Mode mode) {
  // Others may read the file meanwhile, but not open it for writing or deletion.
  HANDLE handle = CreateFileW(wide(target_).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    openError_ = errnoOf(GetLastError());
    return;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                           _O_WRONLY | (mode == Mode::Binary ? _O_BINARY : _O_TEXT));
  // openError_ still holds the EACCES set by the constructor, so the caller sees a failed open.
  if (fd < 0) {
    CloseHandle(handle);
    return;
  }
  stream_.reset(_fdopen(fd, mode == Mode::Binary ? "wb" : "wt"));
  if (!stream_) {
    _close(fd);
    return;
  }
  openError_ = 0;
  handle_ = reinterpret_cast<intptr_t>(handle);
  // temp_ stays empty on this path, so abandon deletes nothing and putInPlace has nothing to move.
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
  HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  // Stands in for a full disk by size after the flush: with a limit of 100, a file of 100 bytes
  // passes and one of 101 fails. A negative limit turns this off.
  if (!failure && g_faults.failWritesAfter >= 0) {
    LARGE_INTEGER size;
    if (GetFileSizeEx(handle, &size) && size.QuadPart > g_faults.failWritesAfter) failure = ENOSPC;
  }
  // A file written in place ends where the new data ends.
  if (!failure && rewriting_ && !SetEndOfFile(handle)) failure = errnoOf(GetLastError());
  // Must come before the close, which ends the handle, and before any move, so that the name never
  // passes to data not yet flushed.
  if (!failure && (g_faults.failSync || !FlushFileBuffers(handle))) failure = errnoOf(GetLastError());
  if (!closeFile(stream) && !failure) failure = errno ? errno : EIO;
  bool ok = failure == 0;
  handle_ = -1;
  if (ok && !rewriting_) {
    // The attributes of the file being replaced go to its successor (a
    // read-only one is never replaced).
    DWORD old = GetFileAttributesW(wide(target_).c_str());
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    if (old != INVALID_FILE_ATTRIBUTES && (old & kept)) {
      SetFileAttributesW(wide(temp_).c_str(), old & kept);
    }
  }
  if (!ok) {
    abandon();
    errno = failure;
    return false;
  }
  finished_ = true;
  return true;
}

bool ReplacingFile::putInPlace() {
  if (!finished_) return false;
  // Cleared first, so a second call returns false.
  finished_ = false;
  if (temp_.empty()) return true;  // written in place
  if (!g_faults.failRename && moveReplacing(temp_, target_)) {
    // Freed only after the move; until then the handler must still delete the temporary file or
    // complete the rename.
    setSlot(slot_, SLOT_FREE);
    slot_ = -1;
    temp_.clear();
    return true;
  }
  errno = g_faults.failRename ? EIO : errnoOf(GetLastError());
  abandon();
  return false;
}

ReplacingFile::Outcome ReplacingFile::putInPlaceWithBackup(const std::string& backup) {
  if (!finished_) return Outcome::ReplaceFailed;
  // finished_ stays true here, unlike after the other failures.
  if (temp_.empty()) return Outcome::BackupFailed;  // written in place: nothing to keep
  // A hard link gives the old file its second name while the target keeps its own, so the target
  // is never missing.
  bool linked = !g_faults.noHardLinks &&
                CreateHardLinkW(wide(backup).c_str(), wide(target_).c_str(), nullptr) != 0;
  if (!linked) {
    if (GetFileAttributesW(wide(backup).c_str()) != INVALID_FILE_ATTRIBUTES) {
      abandon();
      return Outcome::BackupFailed;
    }
    // Set before the move: once the old file has left the name, the handler must put the finished
    // file there, not delete it.
    setSlot(slot_, SLOT_RENAME);
    if (!MoveFileExW(wide(target_).c_str(), wide(backup).c_str(), MOVEFILE_WRITE_THROUGH)) {
      setSlot(slot_, SLOT_REMOVE);
      abandon();
      return Outcome::BackupFailed;
    }
  }
  if (putInPlace()) return Outcome::Done;
  // putInPlace has already deleted the temporary file. With a link the target still has its name
  // and only the extra one goes; otherwise the old file is moved back.
  if (linked) {
    DeleteFileW(wide(backup).c_str());
  } else {
    moveReplacing(backup, target_);
  }
  return Outcome::ReplaceFailed;
}

// Can be called repeatedly: an empty temp_ and slot -1 make it do nothing, as when the destructor
// runs after a successful move. The stream is closed before the file is deleted.
void ReplacingFile::abandon() {
  int saved = errno;  // what failed before, for the caller
  stream_.reset();
  handle_ = -1;
  rewriting_ = false;
  if (!temp_.empty()) DeleteFileW(wide(temp_).c_str());
  temp_.clear();
  setSlot(slot_, SLOT_FREE);
  slot_ = -1;
  finished_ = false;
  errno = saved;
}

void abandonReplacements() { settleSlots(); }

void setWriteFaults(const WriteFaults& faults) { g_faults = faults; }

void installTerminationCleanup() {
  // Handlers are called last registered first, so this one runs before the default handler that
  // ends the process.
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool lockCurrentFolder() {
  static HANDLE mutex = nullptr;
  if (mutex) return true;
  // A named mutex stands for the folder's lock: it needs no file in the
  // folder and goes with the process.
  wchar_t folder[SLOT_PATH];
  DWORD got = GetFullPathNameW(L".", SLOT_PATH, folder, nullptr);
  // When the folder's path or the mutex cannot be had, the answer is true: only a lock seen to be
  // held by another gives false.
  if (got == 0 || got >= SLOT_PATH) return true;
  unsigned long long hash = 14695981039346656037ULL;
  for (DWORD i = 0; i < got; ++i) {
    wchar_t c = folder[i];
    // Spellings of one folder must give one name: "C:/Work" and "c:\work" hash alike. Only A to Z
    // are folded.
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c == L'/') c = L'\\';
    hash = (hash ^ static_cast<unsigned long long>(c)) * 1099511628211ULL;
  }
  wchar_t name[64];
  swprintf(name, 64, L"Local\\KestrinFolder-%016llx", hash);
  HANDLE handle = CreateMutexW(nullptr, FALSE, name);
  if (!handle) return true;
  DWORD waited = WaitForSingleObject(handle, 0);
  // WAIT_ABANDONED also grants ownership: the previous owner ended without releasing the mutex.
  // The handle stays open in the static, so later calls return true at once.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    mutex = handle;
    return true;
  }
  CloseHandle(handle);
  return false;
}

unsigned long processId() { return GetCurrentProcessId(); }

}  // namespace platform
