// Check results in the forms CI systems read: GitHub Actions workflow
// commands, GitLab Code Quality JSON and SARIF 2.1.0.
#pragma once

#include <string>
#include <vector>

#include "check/check_report.h"

// One "::error", "::warning" or "::notice" line per diagnostic, with file,
// line and title properties. Texts are decoded by textToUtf8's rule, control
// characters other than CR and LF written as lineSafe writes them, then
// escaped as GitHub documents: in the message %, CR and LF as %25, %0D and
// %0A; in a property also : and , as %3A and %2C.
std::string githubAnnotations(const std::vector<LibraryReport>& reports);
std::string githubData(const std::string& text);
std::string githubProperty(const std::string& text);

// A GitLab Code Quality report: a JSON array of findings, each with
// description, check_name, fingerprint, severity and location (path and
// lines.begin). The fingerprint is made from the path, the rule, the
// footprint, the message and the count of the same finding before it, not
// from the line, so it stays while the finding does.
std::string gitlabCodeQuality(const std::vector<LibraryReport>& reports);

// A SARIF 2.1.0 log: one run, every rule with its id, name, help and default
// level, and a result with a location for each diagnostic.
std::string sarifLog(const std::vector<LibraryReport>& reports);
