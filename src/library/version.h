// The program's version, shown by the banner and in every plot file header
// (1.30R).
#pragma once

constexpr double PROGRAM_VERSION = 1.3;
constexpr char PROGRAM_RELEASE = 'R';
