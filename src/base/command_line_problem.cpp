/*
 * Prints the two-line complaint and hands back the status for a refused command line, so a caller
 * can return its result directly.
 */
#include "base/command_line_problem.h"

#include <cstdio>

namespace movirak {

int commandLineProblem(const char* program, const std::string& what) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program, what.c_str(), program);
  return wrongCommandLine;
}

bool asksForHelp(const std::string& argument) { return argument == "-h" || argument == "--help"; }

}  // namespace movirak
