#include "commands/extract.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/list.h"
#include "library/console.h"
#include "library/diagnostics.h"
#include "library/library_ops.h"
#include "library/loader.h"
#include "platform/platform.h"
#include "session/session.h"

namespace {

constexpr const char* PROJECT_EXTENSION = ".fpc";
const char* const EXTRACTED_CACHE_PATH = "- Extracted Cache -";

// Headers of the sections that may follow the footprint cache. A longer
// header that begins with one of these ends the cache too.
const char* const FOLLOWING_SECTIONS[] = {
    "[options]", "[board]", "[solder_mask_cutouts]", "[parts]", "[nets]", "[texts]", "[end]",
};

// The lines of a stream, read in large blocks: each whole, of any length,
// without its line end. LF and CR LF end a line; the last line may have no
// line end.
class ProjectLines {
 public:
  explicit ProjectLines(FILE* stream) : stream_(stream), data_(BLOCK) {}

  // The next line, valid until the next call; false at the end.
  bool next(const char*& line, size_t& length) {
    for (;;) {
      const char* start = data_.data() + start_;
      const size_t left = end_ - start_;
      if (const void* found = memchr(start, '\n', left)) {
        length = static_cast<size_t>(static_cast<const char*>(found) - start);
        start_ += length + 1;
        if (length > 0 && start[length - 1] == '\r') --length;
        line = start;
        return true;
      }
      if (atEnd_) {
        if (left == 0) return false;
        // The last line, without a line end: a CR at its end stays.
        line = start;
        length = left;
        start_ = end_;
        return true;
      }
      fill();
    }
  }

 private:
  static constexpr size_t BLOCK = size_t(1) << 18;

  // Keeps the unfinished line at the front and reads a block after it.
  void fill() {
    const size_t left = end_ - start_;
    if (start_ > 0) memmove(data_.data(), data_.data() + start_, left);
    start_ = 0;
    end_ = left;
    if (data_.size() - end_ < BLOCK / 2) data_.resize(data_.size() * 2);
    const size_t got = fread(data_.data() + end_, 1, data_.size() - end_, stream_);
    end_ += got;
    if (got == 0) atEnd_ = true;
  }

  FILE* stream_;
  std::vector<char> data_;
  size_t start_ = 0;
  size_t end_ = 0;
  bool atEnd_ = false;
};

bool beginsWith(const char* line, size_t length, size_t at, const char* prefix) {
  size_t size = strlen(prefix);
  return length - at >= size && memcmp(line + at, prefix, size) == 0;
}

// Every following section's header begins with "[".
bool endsCache(const char* line, size_t length, size_t at) {
  if (at >= length || line[at] != '[') return false;
  for (const char* header : FOLLOWING_SECTIONS) {
    if (beginsWith(line, length, at, header)) return true;
  }
  return false;
}

bool holdsFootprintsHeader(const char* line, size_t length) {
  static const char HEADER[] = "[footprints]";
  const size_t size = sizeof HEADER - 1;
  for (const char* at = line; length >= size;) {
    const void* open = memchr(at, '[', length - size + 1);
    if (!open) return false;
    const char* from = static_cast<const char*>(open);
    if (memcmp(from, HEADER, size) == 0) return true;
    length -= static_cast<size_t>(from + 1 - at);
    at = from + 1;
  }
  return false;
}

// Copies the cache's lines from after its section header up to the next
// section, in blocks; the number of footprints, or -1 after a failure
// (reported).
int copyCache(FILE* project, FILE* temp, const std::string& path) {
  ProjectLines lines(project);
  const char* line;
  size_t length;
  bool foundSection = false;
  while (lines.next(line, length)) {
    if (holdsFootprintsHeader(line, length)) {
      foundSection = true;
      break;
    }
  }
  if (!foundSection) {
    out("\n  ** premature EOF looking for footprints in \"%s\" **", path.c_str());
    return -1;
  }
  constexpr size_t OUTPUT_BLOCK = size_t(1) << 18;
  std::string copied;
  copied.reserve(OUTPUT_BLOCK + 4096);
  int count = 0;
  while (lines.next(line, length)) {
    size_t at = 0;
    while (at < length && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at < length && line[at] == 'n' && beginsWith(line, length, at, "name:")) ++count;
    if (endsCache(line, length, at)) {
      fwrite(copied.data(), 1, copied.size(), temp);
      return count;
    }
    copied.append(line, length);
    copied += '\n';
    if (copied.size() >= OUTPUT_BLOCK) {
      fwrite(copied.data(), 1, copied.size(), temp);
      copied.clear();
    }
  }
  out("\n  ** premature EOF reading footprints in \"%s\" **", path.c_str());
  return -1;
}

}  // namespace

int extractFootprintCache(const std::string& projectName) {
  std::string path = projectName;
  addDefaultExtension(path, PROJECT_EXTENSION);
  // A directory is no project file either.
  platform::File project = platform::openReadableText(path);
  if (!project) {
    out("\n  ** File \"%s\" not found **\n", path.c_str());
    return -1;
  }
  platform::File temp = createWorkFile(WorkFile::TempLibrary);
  if (!temp) {
    out("\n  ** Unable to open temp file **\n");
    return -1;
  }
  int count = copyCache(project.get(), temp.get(), path);
  project.reset();
  if (count >= 0) {
    bool written = !ferror(temp.get());
    written = platform::closeFile(temp) && written;
    if (written) return count;
    // A cache cut short by a full disk must not replace the open library.
    out("\n  ** Unable to write temp file **\n");
  }
  temp.reset();
  removeWorkFile(WorkFile::TempLibrary);
  return -1;
}

void extractCommand(Session& session, Words& words) {
  // Until the cache is open; see Session::passFailed.
  session.passFailed = session.forEachActive;
  if (words.size() < 2) return;
  Library& library = session.openLibrary;
  if (library.changed && !session.confirm("Library changed, replace?")) return;
  if (extractFootprintCache(words[1]) < 0) return;
  Library loaded;
  int result = loadOpenedLibrary(openWorkFile(WorkFile::TempLibrary), workFiles().tempLibrary,
                                 loaded);
  removeWorkFile(WorkFile::TempLibrary);
  if (result < 0) {
    if (result != LOAD_STOPPED) out("\n  ** Unable to open temp file **\n");
    return;
  }
  session.passFailed = false;
  clearLibrary(library);
  library = std::move(loaded);
  library.path = EXTRACTED_CACHE_PATH;
  listSummary(library);
  printErrorList(library);
  library.changed = 1;
}
