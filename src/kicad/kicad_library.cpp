#include "kicad/kicad_library.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "kicad/kicad_text.h"
#include "platform/platform.h"

namespace kicad {

namespace {

constexpr const char* TEMPORARY_EXTENSION = ".tmp";

std::string folded(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string libraryFolder(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && (path.back() == '/' || path.back() == platform::pathSeparator())) {
    path.pop_back();
  }
  if (!endsWith(path, LIBRARY_FOLDER_EXTENSION)) path += LIBRARY_FOLDER_EXTENSION;
  return path;
}

std::string FileNamer::next(const std::string& footprintName, bool& repeated) {
  const std::string base = fileNameBase(footprintName);
  std::string name = base;
  repeated = false;
  for (unsigned copy = 2; taken_.count(folded(name)) != 0; ++copy) {
    name = base + "~" + std::to_string(copy);
    repeated = true;
  }
  taken_.insert(folded(name));
  return name;
}

bool writeFileReplacing(const std::string& path, const std::string& content, std::string& error) {
  const std::string temporary = path + TEMPORARY_EXTENSION;
  FILE* file = fopen(temporary.c_str(), "wb");
  if (!file) {
    error = strerror(errno);
    return false;
  }
  errno = 0;
  bool ok = fwrite(content.data(), 1, content.size(), file) == content.size();
  ok = fflush(file) == 0 && ok;
  ok = !ferror(file) && ok;
  const int writeErrno = errno;
  ok = fclose(file) == 0 && ok;
  if (!ok) {
    error = strerror(writeErrno != 0 ? writeErrno : errno != 0 ? errno : EIO);
    remove(temporary.c_str());
    return false;
  }
  std::error_code renameError;
  std::filesystem::rename(temporary, path, renameError);
  if (renameError) {
    error = renameError.message();
    remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace kicad
