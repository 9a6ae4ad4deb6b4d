#include "dos/interpreter_runner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/process.h"
#include "base/program_search.h"
#include "base/version.h"
#include "dos/console_handover.h"
#include "dos/service_failure.h"

namespace movirak {

InterpreterRunner::InterpreterRunner(ConsoleHandover& console, std::string interpreter, std::string whyNone,
                                     bool bundled)
    : console_(console), interpreter_(std::move(interpreter)), whyNone_(std::move(whyNone)), bundled_(bundled) {}

void InterpreterRunner::runCommand(std::string_view text) {
  if (text.size() > longestCommandLine) throw ServiceFailure(FailureCode::illegalFunctionCall);
  console_.handOver();
  pid_t child = 0;
  const int error =
      interpreter_.empty() ? ENOENT : spawnProcess(interpreter_, {interpreter_, "/C", std::string(text)}, {}, child);
  if (error == 0) console_.waitForChild(child);
  console_.takeBack();
  if (error != 0) {
    throw ServiceFailure(error == ENOMEM ? FailureCode::outOfMemory : FailureCode::illegalFunctionCall,
                         interpreter_.empty() ? "no command interpreter: " + whyNone_
                                              : "cannot start the command interpreter " + interpreter_ + ": " +
                                                    std::strerror(error));
  }
}

InterpreterChoice findInterpreter(std::string_view bundledName) {
  const char* path = std::getenv("PATH");
  if (const char* comspec = std::getenv("COMSPEC")) {
    if (auto found = findProgram(comspec, path ? path : "", {})) return {*found, {}};
    return {{}, std::string("COMSPEC names \"") + comspec +
                    "\", which is no program by an absolute path or in the absolute folders of PATH"};
  }
  if (auto found = findProgram(bundledName, "", ownAndInstalledFolders(interpreterFromPrograms))) {
    return {*found, {}, true};
  }
  return {{}, std::string(bundledName) + " is neither beside this program nor where it is installed"};
}

}  // namespace movirak
