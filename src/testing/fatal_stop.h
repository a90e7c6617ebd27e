// Tests and fuzzers go on after a fatal stop: their fatal handler throws the
// stop instead of ending the program, and they catch it.
#pragma once

#include <stdexcept>

struct FatalStop : std::runtime_error {
  FatalStop(int code, const char* message) : std::runtime_error(message), code(code) {}
  int code;
};

[[noreturn]] inline void throwFatalStop(int code, const char* message) {
  throw FatalStop(code, message);
}
