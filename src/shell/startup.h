// Program entry and start-up.
#pragma once

#include <cstdio>
#include <string>

#include "commands/session.h"
#include "library/version.h"

constexpr const char* DEFAULT_LIBRARY_NAME = "user_created";
constexpr const char* EDITOR_NAME = "Gorvex";

// Runs the program with the command-line words; returns its exit status.
int runKestrin(int argc, char** argv);

// The session of this run (for the clean-up at program end).
Session* activeSession();

// Whether the file name and the directory of a library path (extension
// included) fit libraryFileName and libraryDirectory whole.
bool libraryNamesFit(const std::string& path);

// Sets libraryFileName and libraryDirectory from a library path (as start-up
// and Open do). Texts longer than their 127-character fields are cut there.
void setLibraryNames(Session& session, const std::string& path);
