/*
 * Ends the program with an optional error line and the help text, and holds the clean-up that runs
 * on the way out. Both public exits go through one helper and differ only in whether the
 * check-mode switches are printed too. The helper leaves through exit(), which is what makes the
 * clean-up run once runKestrin has registered it with atexit.
 */
#include "shell/usage_exit.h"

#include <cstdio>
#include <cstdlib>

#include "library/console.h"
#include "library/work_files.h"
#include "platform/platform.h"

namespace {

// The default library name is spelled out here and again in DEFAULT_LIBRARY_NAME, so the two must
// change together.
const char* const USAGE_TEXT =
    "\nusage:\n\n  Kestrin [switches] [libname[.fpl]]\n"
    "    libname defaults to \"user_created\" if not present\n\n"
    "    valid switches:\n\n"
    "       -H or -?   Help (this list)\n"
    "       -S<name>   Run script <name>\n";

// Check mode's own switches: printed after the usage text only when -C was
// given, so the usage text of every other start-up stays as it always was.
const char* const CHECK_USAGE_TEXT =
    "\n  Kestrin -C [-J] [-W] [--option ...] libname[.fpl] ... (\"-\": standard input)\n\n"
    "    check switches:\n\n"
    "       -C         Check the libraries and end (no banner, no commands)\n"
    "       -J         With -C: the results as one JSON document\n"
    "       -W         With -C: warnings count as errors\n"
    "       --format=F          text (the default), json, github, gitlab or sarif\n"
    "       --ids               text: each finding ends in [code name] of its rule\n"
    "       --select=RULES      run these rules too (codes, names, a letter, all)\n"
    "       --ignore=RULES      leave these rules out\n"
    "       --severity=RULES=L  these rules at error, warning or note\n"
    "       --set=NAME=LENGTH   a threshold, as 0.2mm, 8mil or 0.01in\n"
    "       --rules=FILE        the rule file (else the nearest .kestrin-rules\n"
    "                           from the library's folder up); --no-rules: none\n"
    "       --stdin-name=NAME   what the library read from \"-\" is called\n\n"
    "    exit status with -C: 0 no errors found, 2 errors found or a library\n"
    "    not read or empty, 1 usage error, 3 the report could not be written\n";

[[noreturn]] void exitWithUsage(int code, const char* message, bool checkMode) {
  // The message goes in as a %s argument, so a percent sign in a file name prints as it stands.
  // Help passes code 0 and gets no error line.
  if (code != 0) out("\nError %d: %s\n", code, message);
  outText(USAGE_TEXT);
  if (checkMode) outText(CHECK_USAGE_TEXT);
  // runKestrin branches into check mode before it registers cleanupWorkFiles, so this flush does
  // not rely on that handler.
  outFlush();
  // The specific code appears only in the printed line; every nonzero one becomes status 1.
  exit(code != 0 ? 1 : 0);
}

}  // namespace

void usageExit(int code, const char* message) { exitWithUsage(code, message, false); }

void checkUsageExit(int code, const char* message) { exitWithUsage(code, message, true); }

// Runs inside exit(), so nothing called from here may call exit() again, which rules out
// usageExit.
void cleanupWorkFiles() {
  removeWorkFiles();
  platform::abandonReplacements();
  // Comes last so that output from the two steps above would be flushed too.
  outFlush();
}
