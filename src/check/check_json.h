// The check results as one JSON document (its schema:
// docs/check-report.schema.json).
#pragma once

#include <string>
#include <vector>

#include "check/check_report.h"

// The whole document, ASCII only, ending in a line break. Texts that are not
// well-formed UTF-8 carry U+FFFD in place of each maximal ill-formed
// subsequence; everything else is kept, escaped as JSON requires.
std::string checkReportJson(const std::vector<LibraryReport>& reports, bool warningsAsErrors,
                            int status);
