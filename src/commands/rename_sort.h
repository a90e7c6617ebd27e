// Ren and Sort.
#pragma once

#include <optional>
#include <string>

#include "session/session.h"

// The n-th footprint (counting from 1; below 1 counts as 1) named exactly
// `name`.
std::optional<size_t> findNthByName(const std::string& name, int n, const Library& library);
void sortLibrary(Library& library, bool descending);

void renCommand(Session& session, Words& words);
void sortCommand(Session& session, Words& words);
