// The work files the termination handler removes, shared by the platform's
// work-file code and its termination handler.
#pragma once

namespace platform {

// Removes what setTerminationWorkFile asked for. Runs in the signal handler
// (the console handler's thread on Windows): fixed buffers only.
void removeTerminationWorkFiles();

}  // namespace platform
