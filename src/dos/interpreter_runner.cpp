#include "dos/interpreter_runner.h"

#include <cerrno>
#include <cstdlib>

#include "base/process.h"
#include "base/program_search.h"
#include "base/version.h"
#include "dos/console_handover.h"
#include "dos/service_failure.h"

namespace movirak {

InterpreterRunner::InterpreterRunner(ConsoleHandover& console, std::string interpreter)
    : console_(console), interpreter_(std::move(interpreter)) {}

void InterpreterRunner::runCommand(std::string_view text) {
  if (text.size() > longestCommandLine) throw ServiceFailure(FailureCode::illegalFunctionCall);
  console_.handOver();
  pid_t child = 0;
  const int error =
      interpreter_.empty() ? ENOENT : spawnProcess(interpreter_, {interpreter_, "/C", std::string(text)}, {}, child);
  if (error == 0) waitForProcess(child);
  console_.takeBack();
  if (error != 0) {
    throw ServiceFailure(error == ENOMEM ? FailureCode::outOfMemory : FailureCode::illegalFunctionCall);
  }
}

std::string findInterpreter(std::string_view bundledName) {
  const char* path = std::getenv("PATH");
  if (const char* comspec = std::getenv("COMSPEC")) return findProgram(comspec, path ? path : "", {}).value_or("");
  return findProgram(bundledName, "", ownAndInstalledFolders(interpreterFromPrograms)).value_or("");
}

}  // namespace movirak
