#include "commands/extract.h"

#include <cstdio>
#include <cstring>

#include "commands/list.h"
#include "library/console.h"
#include "library/diagnostics.h"
#include "library/library_ops.h"
#include "library/loader.h"
#include "library/stream_line.h"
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

bool beginsWith(const std::string& text, size_t at, const char* prefix) {
  return text.compare(at, strlen(prefix), prefix) == 0;
}

bool endsCache(const std::string& line, size_t at) {
  for (const char* header : FOLLOWING_SECTIONS) {
    if (beginsWith(line, at, header)) return true;
  }
  return false;
}

// One whole line of any length, NUL bytes and all: the cache is copied
// unchanged, so a long line must not be split into pieces.
bool readProjectLine(FILE* stream, std::string& line) {
  return readStreamLine(stream, line, 0, NulBytes::Keep);
}

}  // namespace

namespace {

// Copies the cache's lines from after its section header up to the next
// section; the number of footprints, or -1 after a failure (reported).
int copyCache(FILE* project, FILE* temp, const std::string& path) {
  std::string line;
  bool foundSection = false;
  while (readProjectLine(project, line)) {
    if (line.find("[footprints]") != std::string::npos) {
      foundSection = true;
      break;
    }
  }
  if (!foundSection) {
    out("\n  ** premature EOF looking for footprints in \"%s\" **", path.c_str());
    return -1;
  }
  int count = 0;
  while (readProjectLine(project, line)) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos) at = line.size();
    if (beginsWith(line, at, "name:")) ++count;
    if (endsCache(line, at)) return count;
    fwrite(line.data(), 1, line.size(), temp);
    fputc('\n', temp);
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
  platform::File temp = platform::openText(workFiles().tempLibrary, "w");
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
  remove(workFiles().tempLibrary.c_str());
  return -1;
}

void extractCommand(Session& session, Words& words) {
  // Until the cache is open; see Session::passFailed.
  session.passFailed = session.forEachActive;
  if (words.size() < 2) return;
  Library& library = session.openLibrary;
  if (library.changed && !session.confirm("Library changed, replace?")) return;
  if (extractFootprintCache(words[1]) < 0) return;
  std::string tempPath = workFiles().tempLibrary;
  Library loaded;
  int result = loadLibrary(tempPath, loaded);
  remove(workFiles().tempLibrary.c_str());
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
