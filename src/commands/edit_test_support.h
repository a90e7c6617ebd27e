// Helpers shared by the unit tests of the editing commands: in-memory
// libraries, a session whose questions are answered from a list, and the
// console output of a call.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/session.h"
#include "library/console.h"
#include "library/diagnostics.h"

namespace edit_test {

// What `run` wrote to the console.
inline std::string captured(const std::function<void()>& run) {
  FILE* stream = tmpfile();
  EXPECT_NE(stream, nullptr);
  setConsoleStream(stream);
  run();
  setConsoleStream(nullptr);
  std::string text;
  rewind(stream);
  char piece[512];
  size_t got;
  while ((got = fread(piece, 1, sizeof piece, stream)) > 0) text.append(piece, got);
  fclose(stream);
  return text;
}

inline Footprint& addFootprint(Library& library, const std::string& name,
                               uint32_t errorCount = 0) {
  library.footprints.push_back(std::make_unique<Footprint>());
  Footprint& footprint = *library.footprints.back();
  footprint.name = name;
  footprint.errorCount = errorCount;
  return footprint;
}

inline std::vector<std::string> names(const Library& library) {
  std::vector<std::string> result;
  for (const auto& footprint : library.footprints) result.push_back(footprint->name);
  return result;
}

// A session that records every question and answers from `answers` (yes when
// the list runs out).
struct TestSession {
  Session session;
  std::vector<std::string> questions;
  std::deque<bool> answers;

  TestSession() {
    session.confirm = [this](const std::string& question) {
      questions.push_back(question);
      if (answers.empty()) return true;
      bool answer = answers.front();
      answers.pop_front();
      return answer;
    };
  }
  Library& open() { return session.openLibrary; }
};

// A working directory of its own for tests that load files, so that the
// error list work file of one test never meets another's.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/kestrin-edit-XXXXXX";
    path_ = mkdtemp(pattern);
    char here[4096];
    previous_ = getcwd(here, sizeof here);
    EXPECT_EQ(chdir(path_.c_str()), 0);
  }
  ~ScratchDirectory() {
    for (const std::string& file : files_) remove(file.c_str());
    remove(ERROR_LIST_FILE);
    EXPECT_EQ(chdir(previous_.c_str()), 0);
    rmdir(path_.c_str());
  }
  void write(const std::string& file, const std::string& text) {
    FILE* stream = fopen(file.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    fputs(text.c_str(), stream);
    fclose(stream);
    files_.push_back(file);
  }

 private:
  std::string path_;
  std::string previous_;
  std::vector<std::string> files_;
};

}  // namespace edit_test
