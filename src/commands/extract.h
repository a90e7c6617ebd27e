// Extract: copies the footprint cache of a project file into the temporary
// library work file.
#pragma once

#include <string>

// The number of footprints in the "[footprints]" section, or -1 after a
// failure (already reported).
int extractFootprintCache(const std::string& projectName);
