// The Windows side of the platform layer, on the Win32 API.
#include <io.h>
#include <windows.h>

#include <io.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace platform {

char pathSeparator() { return '\\'; }

// Windows takes "/" for a separator as well, and people and scripts use both.
bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

namespace {
const char* const SEPARATORS = "\\/";
}  // namespace

std::string lastComponent(const std::string& path) {
  // A drive's colon does not split: "C:abc" comes back whole and has no directory part.
  size_t at = path.find_last_of(SEPARATORS);
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string directoryPart(const std::string& path) {
  size_t at = path.find_last_of(SEPARATORS);
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

File openText(const std::string& path, const char* mode) {
  // The added "t" asks for line-end translation explicitly, whatever the runtime's default mode
  // is: "r" becomes "rt".
  std::string textMode = std::string(mode) + "t";
  return File(fopen(path.c_str(), textMode.c_str()));
}

File openReadableText(const std::string& path) {
  File stream = openText(path, "r");
  if (!stream) return stream;
  // Only a file on a disk: a device (CON, NUL) or a pipe could wait for ever
  // or never end.
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream.get())));
  // The early return destroys stream, which closes the device or pipe again.
  if (GetFileType(handle) != FILE_TYPE_DISK) return File();
  // A file can open and still fail at the first read, so one character is tried. EOF without an
  // error is just an empty file and is accepted; a character that was read is pushed back, so the
  // caller starts at the beginning.
  int c = getc(stream.get());
  if (c == EOF && ferror(stream.get())) return File();
  if (c != EOF) ungetc(c, stream.get());
  return stream;
}

// The console keeps no modes of this kind: the file is as any other.
File openPrivateAppend(const std::string& path) { return openText(path, "a"); }

namespace {

FileIdentity identityOf(HANDLE handle) {
  FileIdentity identity;
  BY_HANDLE_FILE_INFORMATION information;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information)) {
    return identity;
  }
  identity.device = information.dwVolumeSerialNumber;
  identity.number = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) |
                    information.nFileIndexLow;
  identity.known = true;
  return identity;
}

}  // namespace

FileIdentity fileIdentity(const std::string& path) {
  if (path.empty()) return FileIdentity();
  // Opened for no access at all, so that a file another program holds
  // open is looked at too; a reparse point is followed to what it names.
  HANDLE handle = CreateFileA(path.c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FileIdentity();
  FileIdentity identity = identityOf(handle);
  CloseHandle(handle);
  return identity;
}

FileIdentity fileIdentity(FILE* stream) {
  if (!stream) return FileIdentity();
  return identityOf(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

// The temporary File closes the stream at the end of the expression.
bool opensForReading(const std::string& path) { return File(fopen(path.c_str(), "r")) != nullptr; }

namespace {

// The attribute bits the rest of the program knows; FILE_ATTRIBUTE_NORMAL and
// the others report as nothing.
constexpr DWORD KNOWN_ATTRIBUTES = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                   FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                   FILE_ATTRIBUTE_ARCHIVE;

time_t toTime(const FILETIME& ft) {
  ULARGE_INTEGER value;
  value.LowPart = ft.dwLowDateTime;
  value.HighPart = ft.dwHighDateTime;
  // 100-nanosecond intervals since 1601 to seconds since 1970.
  const unsigned long long epochDifference = 116444736000000000ULL;
  // The subtraction is unsigned and would wrap for times before 1970, so these become 0. A value
  // of 116444736010000000 leaves 10000000 intervals, which is 1 second.
  if (value.QuadPart < epochDifference) return 0;
  return static_cast<time_t>((value.QuadPart - epochDifference) / 10000000ULL);
}

void fillEntry(const WIN32_FIND_DATAA& data, DirEntry& entry) {
  entry.attributes = data.dwFileAttributes & KNOWN_ATTRIBUTES;
  entry.writeTime = toTime(data.ftLastWriteTime);
  entry.size = data.nFileSizeLow;
  entry.name = data.cFileName;
}

}  // namespace

uint32_t fileAttributes(const std::string& path) {
  WIN32_FIND_DATAA data;
  HANDLE handle = FindFirstFileA(path.c_str(), &data);
  // A file with none of the known bits set also reports 0, as a missing one does.
  if (handle == INVALID_HANDLE_VALUE) return 0;
  FindClose(handle);
  return data.dwFileAttributes & KNOWN_ATTRIBUTES;
}

bool shellExpandsWildcards() { return false; }

bool pathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

RemoveResult removeFile(const std::string& path) {
  if (remove(path.c_str()) == 0) return RemoveResult::Removed;
  // The C runtime reports a read-only file as EACCES, so no check beforehand is needed.
  if (errno == EACCES) return RemoveResult::AccessDenied;
  return RemoveResult::Failed;
}

struct DirSearch {
  // Owned by this object: DirSearchEnd closes it before the object is deleted.
  HANDLE handle;
};

void DirSearchEnd::operator()(DirSearch* search) const {
  if (!search) return;
  FindClose(search->handle);
  delete search;
}

DirSearchHandle findFirstEntry(const std::string& pattern, DirEntry& entry,
                               SearchError& error) {
  WIN32_FIND_DATAA data;
  // The system matches the pattern itself and delivers the first entry along with the handle;
  // entries come in the file system's order, with no sorting here.
  HANDLE handle = FindFirstFileA(pattern.c_str(), &data);
  if (handle == INVALID_HANDLE_VALUE) {
    // Read straight away, before another API call can replace the code.
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
        code == ERROR_NO_MORE_FILES) {
      error = SearchError::NotFound;
    } else if (code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY) {
      error = SearchError::OutOfMemory;
    } else {
      error = SearchError::Invalid;
    }
    return DirSearchHandle();
  }
  error = SearchError::None;
  fillEntry(data, entry);
  return DirSearchHandle(new DirSearch{handle});
}

bool findNextEntry(DirSearch& search, DirEntry& entry) {
  WIN32_FIND_DATAA data;
  // The end of the listing and a failure both give false, and entry keeps its former content.
  if (!FindNextFileA(search.handle, &data)) return false;
  fillEntry(data, entry);
  return true;
}

std::string executableDirectory() {
  std::vector<char> buffer(MAX_PATH + 1);
  DWORD got = GetModuleFileNameA(nullptr, buffer.data(), MAX_PATH);
  // A path that does not fit is cut and the given size returned, so got reaching MAX_PATH means an
  // incomplete path.
  if (got == 0 || got >= MAX_PATH) return std::string();
  return directoryPart(std::string(buffer.data(), got));
}

bool makeDirectories(const std::string& path) {
  if (path.empty()) return false;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  size_t last = path.find_last_not_of("\\/");
  if (last == std::string::npos) return false;
  size_t parentEnd = path.find_last_of("\\/", last);
  // The recursion stops below a drive: for "C:\a\b" parentEnd is 4 and "C:\a" is made first; there
  // parentEnd is 2, the character before it is the colon, and "C:" itself is not attempted.
  if (parentEnd != std::string::npos && parentEnd > 0 && path[parentEnd - 1] != ':' &&
      !makeDirectories(path.substr(0, parentEnd))) {
    return false;
  }
  // Another process may have created it since the attributes were read.
  return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool isTerminal(FILE* stream) { return stream && _isatty(_fileno(stream)) != 0; }

struct tm localTime(time_t t) {
  struct tm result;
  // Gives every field a defined value before the conversion fills them in.
  memset(&result, 0, sizeof result);
  localtime_s(&result, &t);
  return result;
}

unsigned processorCount() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  return 1;
}

// Text mode turns CR LF into LF and ends the file at a Ctrl-Z.
bool textReadsAsBytes() { return false; }

void reserveThreadHeap(size_t) {}

void releaseFreeMemory() {}

void startWriteBack(FILE*) {}

WriteBackTarget writeBackTarget(FILE*) { return WriteBackTarget(); }

void startWriteBack(const WriteBackTarget&) {}

bool seekTo(FILE* stream, uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
  return _fseeki64(stream, static_cast<__int64>(offset), SEEK_SET) == 0;
}

// Nothing here tells two open files apart as the same one; no reader here
// starts in the middle of a file anyway (textReadsAsBytes).
File reopenForReading(FILE*, const std::string&) { return File(); }

int64_t streamFileSize(FILE* stream) {
  struct _stati64 st;
  if (_fstati64(_fileno(stream), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace platform
