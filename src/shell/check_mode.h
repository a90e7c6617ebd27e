// Check mode: "kestrin -C [-J] [-W] lib.fpl ..." loads each library, reports
// what the loader found and ends with a status a build can act on. No
// banner, no font, no prompt, no command, no work file.
#pragma once

#include <string>
#include <vector>

// Exit statuses of check mode (usage errors end with 1 through usageExit).
constexpr int CHECK_PASSED = 0;
constexpr int CHECK_FAILED = 2;
// The report could not be written whole (standard output failed on a write
// or on its close: a full disk, a failing device).
constexpr int CHECK_OUTPUT_FAILED = 3;

// Whether the switches at the front of the command line (the words up to the
// first that does not begin with "-") include -C.
bool isCheckInvocation(int argc, char** argv);

// Runs check mode on the whole command line; returns the exit status.
int runCheckMode(int argc, char** argv);

// The library names a command-line word stands for: the word with the
// default extension, or, where the shell leaves wildcards to the program and
// the word has "*" or "?", the files that match it in name order (the
// pattern itself when none does, so that it is reported as not found).
std::vector<std::string> expandLibraryName(const std::string& word);
