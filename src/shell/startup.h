// Program entry and start-up.
#pragma once

#include <cstdio>
#include <string>

#include "library/version.h"
#include "session/session.h"

constexpr const char* DEFAULT_LIBRARY_NAME = "user_created";
constexpr const char* EDITOR_NAME = "Gorvex";

// Runs the program with the command-line words; returns its exit status.
int runKestrin(int argc, char** argv);
