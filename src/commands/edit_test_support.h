// Helpers shared by the unit tests of the editing commands: in-memory
// libraries and a session whose questions are answered from a list.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/diagnostics.h"
#include "session/session.h"
#include "testing/test_support.h"

namespace edit_test {

using test_support::addFootprint;
using test_support::captured;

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

}  // namespace edit_test
