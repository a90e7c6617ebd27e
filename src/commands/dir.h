// Dir: lists matching files and writes the directory list for ForEach.
#pragma once

#include <string>

#include "commands/session.h"

void listDirectory(Session& session, const std::string& pattern);
