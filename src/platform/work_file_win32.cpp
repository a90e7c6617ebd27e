// Work files on Windows: created with CREATE_NEW on the name itself
// (FILE_FLAG_OPEN_REPARSE_POINT), so that no reparse point (a symbolic link,
// a junction) and no file standing under the name is ever written through,
// and removed only while the name still stands for the file that was made.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/work_file_slots.h"

namespace platform {

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The name itself, a reparse point not followed; nothing for a folder.
HANDLE openName(const char* path, DWORD access) {
  return CreateFileA(path, access, SHARE_ALL, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool identityOf(HANDLE handle, FileIdentity& identity, DWORD* links = nullptr) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  identity.device = info.dwVolumeSerialNumber;
  identity.number = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.known = true;
  if (links) *links = info.nNumberOfLinks;
  return true;
}

// A plain file on a disk: no folder, reparse point or device.
bool plainFile(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                         FILE_ATTRIBUTE_DEVICE));
}

bool stillSame(const char* path, const FileIdentity& made) {
  if (!made.known || !plainFile(path)) return false;
  HANDLE handle = openName(path, 0);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FileIdentity now;
  bool same = GetFileType(handle) == FILE_TYPE_DISK && identityOf(handle, now) &&
              now.device == made.device && now.number == made.number;
  CloseHandle(handle);
  return same;
}

bool leftBehind(const char* path) {
  if (!plainFile(path)) return false;
  HANDLE handle = openName(path, 0);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FileIdentity identity;
  DWORD links = 0;
  bool plain = GetFileType(handle) == FILE_TYPE_DISK && identityOf(handle, identity, &links) &&
               links == 1;
  CloseHandle(handle);
  return plain;
}

constexpr int WORK_FILE_SLOTS = 8;
constexpr size_t SLOT_PATH = 1024;
// The handler may run between any two stores here: `known` is cleared while
// the identity changes, and a slot that is not known removes only a file
// that isLeftBehindFile would take, which a file just made is too.
struct WorkFileSlot {
  volatile LONG used = 0;
  volatile LONG known = 0;
  char path[SLOT_PATH];
  volatile uint64_t device = 0;
  volatile uint64_t number = 0;
};
WorkFileSlot g_workFiles[WORK_FILE_SLOTS];

// A stream on `handle`, which it then owns; empty (the handle closed) on
// failure.
File streamOf(HANDLE handle, int flags, const char* mode) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) {
    CloseHandle(handle);
    return File();
  }
  File stream(_fdopen(fd, mode));
  if (!stream) _close(fd);
  return stream;
}

}  // namespace

File createNewText(const std::string& path, FileIdentity& made) {
  made = FileIdentity();
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST
            : error == ERROR_ACCESS_DENIED && GetFileAttributesA(path.c_str()) !=
                                                  INVALID_FILE_ATTRIBUTES
                ? EEXIST  // a folder under the name answers so
                : EACCES;
    return File();
  }
  FileIdentity identity;
  if (!identityOf(handle, identity)) {
    CloseHandle(handle);
    DeleteFileA(path.c_str());
    errno = EIO;
    return File();
  }
  File stream = streamOf(handle, _O_WRONLY | _O_TEXT, "wt");
  if (!stream) {
    DeleteFileA(path.c_str());
    errno = EIO;
    return stream;
  }
  made = identity;
  return stream;
}

File openSameText(const std::string& path, const FileIdentity& made) {
  if (!made.known || !plainFile(path.c_str())) {
    errno = ENOENT;
    return File();
  }
  HANDLE handle = openName(path.c_str(), GENERIC_READ);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ENOENT;
    return File();
  }
  FileIdentity now;
  if (GetFileType(handle) != FILE_TYPE_DISK || !identityOf(handle, now) ||
      now.device != made.device || now.number != made.number) {
    CloseHandle(handle);
    errno = ENOENT;
    return File();
  }
  return streamOf(handle, _O_RDONLY | _O_TEXT, "rt");
}

void removeSameFile(const std::string& path, const FileIdentity& made) {
  if (stillSame(path.c_str(), made)) DeleteFileA(path.c_str());
}

bool isLeftBehindFile(const std::string& path) { return leftBehind(path.c_str()); }

bool removeLeftBehindFile(const std::string& path) {
  return leftBehind(path.c_str()) && DeleteFileA(path.c_str()) != 0;
}

bool nameTaken(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  // A link whose target is gone still takes the name.
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(path.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

void setTerminationWorkFile(int slot, const std::string& path, const FileIdentity& made) {
  if (slot < 0 || slot >= WORK_FILE_SLOTS) return;
  WorkFileSlot& entry = g_workFiles[slot];
  InterlockedExchange(&entry.known, 0);
  if (path.empty() || path.size() >= SLOT_PATH) {
    InterlockedExchange(&entry.used, 0);
    return;
  }
  if (!entry.used || path != entry.path) {
    InterlockedExchange(&entry.used, 0);
    memcpy(entry.path, path.c_str(), path.size() + 1);
    InterlockedExchange(&entry.used, 1);
  }
  entry.device = made.device;
  entry.number = made.number;
  InterlockedExchange(&entry.known, made.known ? 1 : 0);
}

void removeTerminationWorkFiles() {
  for (WorkFileSlot& entry : g_workFiles) {
    if (!entry.used) continue;
    FileIdentity made;
    made.device = entry.device;
    made.number = entry.number;
    made.known = entry.known != 0;
    if (made.known ? stillSame(entry.path, made) : leftBehind(entry.path)) {
      DeleteFileA(entry.path);
    }
  }
}

}  // namespace platform
