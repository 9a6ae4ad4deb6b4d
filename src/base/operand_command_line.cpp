/*
 * Reads the arguments left to right and returns at the first that settles the outcome: "--help
 * --bad" prints the usage and never reports "--bad". Callers must check endWith first, since
 * operands may already hold what came before.
 */
#include "base/operand_command_line.h"

#include <cstdio>

#include "base/command_line_problem.h"
#include "base/standard_output.h"
#include "base/version.h"

namespace movirak {

OperandCommandLine readOperands(const char* program, const char* usage, int argc, char** argv) {
  OperandCommandLine read;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!optionsEnded && asksForHelp(argument)) {
      std::fputs(usage, stdout);
      read.endWith = finishStandardOutput(program);
      return read;
    }
    if (!optionsEnded && argument == "--version") {
      std::printf("%s %s\n", program, std::string(movirakVersion).c_str());
      read.endWith = finishStandardOutput(program);
      return read;
    }
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
      read.endWith = commandLineProblem(program, "unrecognized option '" + argument + "'");
      return read;
    } else {
      // A lone "-" lands here too, as does a second "--" after the first.
      read.operands.push_back(argument);
    }
  }
  return read;
}

}  // namespace movirak
