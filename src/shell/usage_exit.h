// The fatal-error exit and the end of the program.
#pragma once

// Prints "\nError <code>: <message>\n" (unless code is 0) and the usage text,
// then ends the program: status 1 for an error, 0 for code 0.
[[noreturn]] void usageExit(int code, const char* message);

// The same for check mode (-C): the usage text is followed by the check
// switches and the exit statuses of check mode.
[[noreturn]] void checkUsageExit(int code, const char* message);

// Closes the list streams and removes the four work files. Registered to run
// at every end of the program.
void cleanupWorkFiles();
