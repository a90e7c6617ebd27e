#include "shell/usage_exit.h"

#include <cstdio>
#include <cstdlib>

#include "commands/session.h"
#include "library/console.h"
#include "library/diagnostics.h"
#include "library/loader.h"
#include "platform/platform.h"
#include "shell/startup.h"

namespace {

const char* const USAGE_TEXT =
    "\nusage:\n\n  Kestrin [switches] [libname[.fpl]]\n"
    "    libname defaults to \"user_created\" if not present\n\n"
    "    valid switches:\n\n"
    "       -H or -?   Help (this list)\n"
    "       -S<name>   Run script <name>\n";

}  // namespace

void usageExit(int code, const char* message) {
  if (code != 0) out("\nError %d: %s\n", code, message);
  outText(USAGE_TEXT);
  outFlush();
  exit(code != 0 ? 1 : 0);
}

void cleanupWorkFiles() {
  Session* session = activeSession();
  // Closed first: an open file cannot be removed everywhere.
  if (session) session->dirListStream.reset();
  remove(workFiles().dirList.c_str());
  if (session) session->cmdListStream.reset();
  remove(workFiles().cmdList.c_str());
  closeOpenErrorList();
  remove(workFiles().errorList.c_str());
  remove(workFiles().tempLibrary.c_str());
  platform::abandonReplacements();
  outFlush();
}
