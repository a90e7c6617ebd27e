// The check results as one JSON document (its schema:
// docs/check-report.schema.json).
#pragma once

#include <string>
#include <vector>

#include "check/check_report.h"

// The whole document, ASCII only, ending in a line break. Each text (name,
// description, message, path) is decoded by textToUtf8's rule: kept when it
// is well-formed UTF-8, else read as Windows-1252; then escaped as JSON
// requires.
std::string checkReportJson(const std::vector<LibraryReport>& reports, bool warningsAsErrors,
                            int status);
