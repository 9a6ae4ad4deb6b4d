#include "dos/interpreter_runner.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/error_text.h"
#include "base/ascii.h"
#include "base/process.h"
#include "base/program_search.h"
#include "base/version.h"
#include "dos/console_handover.h"
#include "dos/dir_status.h"
#include "dos/service_failure.h"

namespace movirak {

namespace {

bool isDirCommand(std::string_view text) {
  const auto parsed = parseCommandLine(text);
  // A text that does not parse counts as no DIR, so its exit status is left alone.
  const CommandLine* line = std::get_if<CommandLine>(&parsed);
  return line && equalsIgnoringAsciiCase(line->command, "DIR");
}

}  // namespace

InterpreterRunner::InterpreterRunner(ConsoleHandover& console, std::string interpreter, std::string whyNone,
                                     bool bundled)
    : console_(console), interpreter_(std::move(interpreter)), whyNone_(std::move(whyNone)), bundled_(bundled) {}

void InterpreterRunner::runCommand(std::string_view text) {
  if (text.size() > longestCommandLine) throw ServiceFailure(FailureCode::illegalFunctionCall);
  const int terminal = console_.handOver();
  pid_t child = 0;
  // A job of its own, as a shell runs one: what it starts is ended with it,
  // and its stops are followed.
  const SpawnOptions job{.ownGroup = true, .foregroundOf = terminal};
  const int error =
      interpreter_.empty() ? ENOENT : spawnProcess(interpreter_, {interpreter_, "/C", std::string(text)}, job, child);
  const int status = error == 0 ? console_.waitForChild(child) : -1;
  console_.takeBack(isDirCommand(text));
  // The bundled interpreter says why a listing could not be made; another
  // one's statuses mean what it likes.
  if (bundled_ && status >= 0 && WIFEXITED(status) && isDirCommand(text)) {
    if (auto failure = dirFailure(WEXITSTATUS(status))) throw *failure;
  }
  // Ended by a signal (Ctrl-C typed while it ran), it left no listing to read.
  if (status >= 0 && WIFSIGNALED(status) && isDirCommand(text)) {
    throw ServiceFailure(FailureCode::deviceIoError, std::string("the listing was interrupted: the command interpreter "
                                                                 "ended by SIG") + sigabbrev_np(WTERMSIG(status)));
  }
  if (error != 0) {
    throw ServiceFailure(error == ENOMEM ? FailureCode::outOfMemory : FailureCode::illegalFunctionCall,
                         interpreter_.empty() ? "no command interpreter: " + whyNone_
                                              : "cannot start the command interpreter " + interpreter_ + ": " +
                                                    errorText(error));
  }
}

InterpreterChoice findInterpreter(std::string_view bundledName) {
  const char* path = std::getenv("PATH");
  if (const char* comspec = std::getenv("COMSPEC")) {
    if (auto found = findProgram(comspec, path ? path : "", {})) return {*found, {}};
    return {{}, std::string("COMSPEC names \"") + comspec +
                    "\", which is no program by an absolute path or in the absolute folders of PATH"};
  }
  if (auto found = findProgram(bundledName, "", ownAndInstalledFolders(interpreterFromPrograms, programsFolder))) {
    return {*found, {}, true};
  }
  return {{}, std::string(bundledName) + " is neither beside this program nor where it is installed"};
}

}  // namespace movirak
