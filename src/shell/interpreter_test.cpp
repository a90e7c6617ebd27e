/*
 * Runs whole sessions against a text stream that stands in for the keyboard and compares
 * everything printed, prompts included. Because the output is matched exactly, it also shows how
 * many lines were asked for and where the loop stopped.
 */
#include "shell/interpreter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>

#include "shell/command_table.h"
#include "testing/test_support.h"

namespace {

// Runs a session at a keyboard that types `typed`; what it printed.
std::string sessionAt(const std::string& typed, Session& session) {
  test_support::ScratchDirectory directory("session");
  platform::File keyboard = test_support::textStream(typed);
  session.keyboard = keyboard.get();
  std::string printed = test_support::captured([&] { runSession(session); });
  // The session holds only a bare pointer to the stream, which closes when this function returns,
  // so it is cleared first.
  session.keyboard = nullptr;
  return printed;
}

TEST(RunSession, MemoryExhaustionEndsTheCommandNotTheSession) {
  // This row is not in the command table; handing it straight to runCommand tests the catch
  // without a lookup.
  Command greedy{"Greedy", {"GR"}, {}, [](Session&, Words&) { throw std::bad_alloc(); }};
  Session session;
  test_support::addFootprint(session.openLibrary, "R1");
  session.openLibrary.changed = 1;
  Words words = {"Greedy"};
  std::string printed;
  EXPECT_NO_THROW(printed = test_support::captured([&] { runCommand(session, greedy, words); }));
  EXPECT_EQ(printed, "\n  Out of memory, command abandoned\n");
  EXPECT_EQ(session.openLibrary.count(), 1u);
  EXPECT_TRUE(session.openLibrary.changed);
}

TEST(RunSession, QuitEndsTheLoopAndReturns) {
  Session session;
  EXPECT_EQ(sessionAt("Quit\nHelp\n", session), "\n\nCmd> ");
  EXPECT_TRUE(session.quitRequested);
}

// The answers come from the same stream as the commands: "q" takes "n" as its answer, the second
// "q" takes "y". Just two prompts appear, so "not run" was not reached.
TEST(RunSession, QuitAsksFirstWhenTheLibraryChanged) {
  Session session;
  test_support::addFootprint(session.openLibrary, "R1");
  session.openLibrary.changed = 1;
  const std::string prompt = "\n\nCmd> ";
  const std::string question = "\n  (Y/N) Library changed, really quit? ";
  // No: the session goes on; yes: it ends before the last line.
  EXPECT_EQ(sessionAt("q\nn\nq\ny\nnot run\n", session),
            prompt + question + prompt + question);
  EXPECT_TRUE(session.quitRequested);
}

TEST(RunSession, EndsWithTheKeyboardAndRunsEveryLine) {
  Session session;
  // The second prompt is printed before the read finds the end of the stream, which ends the loop
  // without setting quitRequested.
  EXPECT_EQ(sessionAt("xyz\n", session), "\n\nCmd> \n   xyz ?\n\nCmd> ");
  EXPECT_FALSE(session.quitRequested);
}

// The skipped x1 leaves a bare prompt. For x3 the filter asks to quit but returns true, so the
// line still runs, and x4 is not read.
TEST(RunSession, FilterSkipsLinesAndMayEndTheSession) {
  test_support::ScratchDirectory directory("session");
  Session session;
  platform::File keyboard = test_support::textStream("x1\nx2\nx3\nx4\n");
  session.keyboard = keyboard.get();
  std::string seen;
  std::string printed = test_support::captured([&] {
    runSession(session, [&](Session& running, const std::string& line) {
      seen += line;
      if (line == "x3") running.quitRequested = true;
      return line != "x1";
    });
  });
  EXPECT_EQ(seen, "x1x2x3");
  EXPECT_EQ(printed, "\n\nCmd> \n\nCmd> \n   x2 ?\n\nCmd> \n   x3 ?");
}

}  // namespace
