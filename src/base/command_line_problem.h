#pragma once

#include <string>

namespace movirak {

// The exit status of a command line a program does not take.
inline constexpr int wrongCommandLine = 2;

// Says what is wrong with the command line as Debian's tools do, "PROGRAM:
// what" and "Try 'PROGRAM --help' for more information.", on standard
// error; returns wrongCommandLine.
int commandLineProblem(const char* program, const std::string& what);

// True for "-h" and "--help".
bool asksForHelp(const std::string& argument);

}  // namespace movirak
