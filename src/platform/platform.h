// Everything that differs between the operating systems. No other file tests
// which platform it is on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The character the program puts between path components it joins.
char pathSeparator();
// Whether `c` separates path components in a path given to the program: on
// Windows both "\\" and "/" do, elsewhere "/" alone.
bool isPathSeparator(char c);

// The part after the last separator (the whole path when there is none).
// Both split at every character isPathSeparator accepts.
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

// As openText(path, "r"), but only for a regular file: a directory, FIFO,
// socket or device is refused at once (empty), never waited on.
File openReadableText(const std::string& path);

// Whether `path` opens for reading, whatever it is; never waits for a FIFO's
// writer.
bool opensForReading(const std::string& path);

// Opens a text file to append to; a file it creates is readable and
// writable by its owner alone (where the system has such modes), as fits a
// file that keeps what the user typed.
File openPrivateAppend(const std::string& path);

// Which file a path or an open stream is: the device and the file's number
// there (the volume and the file index on Windows), symbolic links followed.
// Two identities are equal exactly when both are known and name one file,
// whatever names it goes by.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t number = 0;
  bool known = false;  // false: nothing stands there, or it cannot be looked at
  bool operator==(const FileIdentity& other) const {
    return known && other.known && device == other.device && number == other.number;
  }
};
FileIdentity fileIdentity(const std::string& path);
FileIdentity fileIdentity(FILE* stream);

// The file a path stands for: symbolic links followed to the file they name
// (which need not exist), the path itself otherwise.
std::string linkTarget(const std::string& path);

// A file written for the user, put in place whole. The data goes to a new
// file with a unique name beside the target (symbolic links followed); only
// when all of it is on the disk does that file take the target's name, in one
// rename, with the mode bits (and owner, where allowed) of the file it
// replaces. Until then the target is untouched, and on any failure the
// temporary file is removed. A target that exists and is neither a regular
// file nor a directory (a device, a FIFO) is written in place.
//
// A folder that refuses new files (one the user may not write) has no room
// for the temporary file. With InPlace::WhenFolderRefuses an existing file
// there that the user may write is then written in place instead: from its
// start, cut to the new length and synced by finish(), but without the
// guarantee that a failure leaves the old file whole.
class ReplacingFile {
 public:
  // Creates the temporary file: text, with the platform's line ends, or
  // binary, written byte for byte.
  enum class Mode { Text, Binary };
  enum class InPlace { Never, WhenFolderRefuses };
  explicit ReplacingFile(const std::string& path, Mode mode = Mode::Text,
                         InPlace inPlace = InPlace::Never);
  ~ReplacingFile();  // abandons whatever was not put in place
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // The stream to write, handed over once; empty when the temporary file
  // could not be created.
  File takeStream() { return std::move(stream_); }
  // The path that gets replaced (links followed).
  const std::string& target() const { return target_; }
  // Why no stream could be had (an errno value), 0 when one was.
  int openError() const { return openError_; }
  // Whether the target itself is being written (see InPlace).
  bool writesInPlace() const { return rewriting_; }

  // Flushes, syncs and closes `stream` (the one taken): true when every
  // byte written is on the disk. On failure the temporary file is removed
  // and errno says what failed, here and in the calls below.
  bool finish(File& stream);
  // Renames the finished file onto the target and syncs the folder. On
  // failure the temporary file is removed and the target is as it was.
  bool putInPlace();
  // As putInPlace, but the file the target held first keeps its data under
  // the name `backup`, which must not exist: as a second name of that file
  // (a hard link) where the file system has them, so that at every instant
  // the target names a whole file; else that file is moved to `backup` just
  // before the rename (and moved back should the rename fail).
  enum class Outcome { Done, BackupFailed, ReplaceFailed };
  Outcome putInPlaceWithBackup(const std::string& backup);
  // Removes the temporary file; the target stays as it was.
  void abandon();

 private:
  void rewriteInPlace(Mode mode);

  File stream_;
  std::string target_;
  std::string temp_;  // empty when written in place
  bool rewriting_ = false;  // a regular file written in place
  int openError_ = 0;
  int slot_ = -1;     // in the table the termination handler clears
  intptr_t handle_ = -1;  // the stream's descriptor or handle, for the sync
  bool finished_ = false;
};

// Fault injection for tests: writes through ReplacingFile fail once the given
// number of bytes was taken, the sync or the rename fails, or hard links are
// taken as unsupported.
struct WriteFaults {
  long long failWritesAfter = -1;  // -1: never
  bool failSync = false;
  bool failRename = false;
  bool noHardLinks = false;
};
void setWriteFaults(const WriteFaults& faults);

// Files the program makes for itself (the work files): only ever a file it
// created, never one reached through a symbolic link (a reparse point on
// Windows), and never removed unless it is still that file.

// Creates the text file `path` for writing, only when nothing at all stands
// under that name (not even a link, which is never followed), and tells which
// file it made. Empty on failure, errno EEXIST when something stands there.
File createNewText(const std::string& path, FileIdentity& made);

// Opens `path` for reading as text when it is still the file `made`; empty
// (errno ENOENT) when that file is gone or something else took its name.
File openSameText(const std::string& path, const FileIdentity& made);

// Removes `path` when it is still the file `made`.
void removeSameFile(const std::string& path, const FileIdentity& made);

// Whether what stands under `path` may be taken for a file that an earlier
// run of the program left behind: a plain file (no link, folder, device,
// FIFO or socket) that has no other name and, where files have owners,
// belongs to this user.
bool isLeftBehindFile(const std::string& path);

// Removes `path` when isLeftBehindFile holds for it; true when removed.
bool removeLeftBehindFile(const std::string& path);

// Whether anything at all stands under `path`, a broken link included.
bool nameTaken(const std::string& path);

// Termination by a signal (SIGINT, SIGTERM, SIGHUP, SIGPIPE; the console's
// Ctrl-C, Ctrl-Break and close events on Windows): the handler removes the
// work files set with setTerminationWorkFile and every temporary file of a
// ReplacingFile in progress, then the program ends as the signal would have
// ended it.
void installTerminationCleanup();

// What the termination handler removes in `slot` (0 to 7): `path` when it is
// still the file `made`, or, while nothing was made there, a file that
// isLeftBehindFile takes for one left behind. An empty path clears the slot.
void setTerminationWorkFile(int slot, const std::string& path, const FileIdentity& made);

// Removes the temporary file of every ReplacingFile still in progress, as
// the termination handler does; for an end of the program that skips their
// destructors (exit).
void abandonReplacements();

// Takes the advisory lock of the current folder for this process (held
// until it ends). False when another running process holds it; true also
// when the folder cannot be locked at all.
bool lockCurrentFolder();

// This process's id.
unsigned long processId();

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

// Creates the directory `path` and any missing parents, readable and
// writable by the owner only; true when it exists afterwards.
bool makeDirectories(const std::string& path);

// True when the stream is a terminal (a console on Windows).
bool isTerminal(FILE* stream);

// Local calendar time of `t`.
struct tm localTime(time_t t);

// Processors this process may run on (its affinity), at least 1.
unsigned processorCount();

// Whether a text file opened for reading reads as its bytes, unchanged (no
// line-end translation, no end-of-file character), so that its reading can
// start at any byte offset of it and give the same text from there.
bool textReadsAsBytes();

// Prepares the calling thread's share of the allocator for about `bytes`
// of allocations to come, so that they do not grow it a page at a time (the
// GNU C library grows a thread's heap with one system call per page, and each
// of them stops every other thread's page faults). Nothing elsewhere.
void reserveThreadHeap(size_t bytes);

// Gives the memory the allocator holds free back to the system, where it
// keeps it otherwise (the GNU C library keeps the free blocks of its main
// heap that lie below blocks in use, and a later reading on other threads
// takes new memory of its own rather than those). Nothing elsewhere.
void releaseFreeMemory();

// The file open as `stream` opened once more for reading, on its own
// position, through `path`: empty unless `path` names that very file (the
// same file system and file number), as it may not (standard input, a name
// that another file has taken since) or where this cannot be told.
File reopenForReading(FILE* stream, const std::string& path);

// Asks the system to start putting on the disk what it has been given of
// `stream`'s file so far (not what the stream still buffers), without
// waiting for it: a sync at the end then has less left to wait for. Nothing
// where the system has no such request.
void startWriteBack(FILE* stream);
// The same request for a file that another thread writes through its
// stream: the target is taken from the stream before that thread writes to
// it, as the stream is not to be looked at while it is written.
struct WriteBackTarget {
  int descriptor = -1;
};
WriteBackTarget writeBackTarget(FILE* stream);
void startWriteBack(const WriteBackTarget& target);

// Moves `stream` to byte `offset` of its file. False when it cannot.
bool seekTo(FILE* stream, uint64_t offset);
// The size in bytes of the file open as `stream`, or -1.
int64_t streamFileSize(FILE* stream);

}  // namespace platform
