#include "command/external_command.h"

#include "base/process.h"

namespace movirak::command {

int runProgram(const std::string& program, const std::vector<std::string>& arguments, int inputFd,
               int outputFd) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  pid_t child = 0;
  if (spawnProcess(program, argv, {.inputFd = inputFd, .outputFd = outputFd}, child) != 0) return 126;
  return shellStatus(waitForProcess(child));
}

}  // namespace movirak::command
