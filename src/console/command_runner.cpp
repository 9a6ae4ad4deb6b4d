/*
 * Runs one command line through an interpreter program and blocks until it ends, with the console
 * lent out meanwhile. The interpreter's path is fixed at construction; findInterpreter can supply
 * it from the environment or from the running executable's folder. Failures to start surface as
 * ServiceFailure, while the command's own exit status is dropped.
 */
#include "console/command_runner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "console/console_handover.h"
#include "console/service_failure.h"
#include "console/signal_bridge.h"

extern char** environ;

namespace movirak {

namespace {

// Starts the child with the dispositions a freshly started program expects.
int spawn(const std::string& program, const std::string& text, pid_t& child) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec, so without this reset the child would inherit the
  // parent's ignored interrupts.
  for (int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGWINCH}) sigaddset(&defaults, signal);
  sigset_t noMask;
  sigemptyset(&noMask);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &noMask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::string slashC = "/C";
  std::string argument = text;
  std::string name = program;
  // The whole text travels as one argument, spaces included: "DIR *.TXT" arrives as a single
  // argv[2].
  char* argv[] = {name.data(), slashC.data(), argument.data(), nullptr};
  const int error = posix_spawn(&child, program.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  return error;
}

void waitFor(pid_t child) {
  int status = 0;
  // Only an interrupted wait is retried; any other error ends the loop.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

InterpreterRunner::InterpreterRunner(ConsoleHandover& console, std::string interpreter)
    : console_(console), interpreter_(std::move(interpreter)) {}

void InterpreterRunner::runCommand(std::string_view text) {
  // Checked before the handover, so an overlong line leaves the console untouched.
  if (text.size() > longestCommandLine) throw ServiceFailure(FailureCode::illegalFunctionCall);
  console_.handOver();
  signal_bridge::ignoreInterrupts();
  pid_t child = 0;
  const int error = interpreter_.empty() ? ENOENT : spawn(interpreter_, std::string(text), child);
  if (error == 0) waitFor(child);
  signal_bridge::restoreInterrupts();
  console_.takeBack();
  // Thrown only after takeBack, so the caller handles the failure with the console its own again.
  if (error != 0) {
    throw ServiceFailure(error == ENOMEM ? FailureCode::outOfMemory : FailureCode::illegalFunctionCall);
  }
}

std::string findInterpreter(std::string_view bundledName) {
  // A COMSPEC set but empty is returned too, and runCommand then fails with ENOENT as
  // illegalFunctionCall.
  if (const char* comspec = std::getenv("COMSPEC")) return comspec;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // posix_spawn does not search PATH, so this bare name resolves against the current directory.
  if (error) return std::string(bundledName);
  return (self.parent_path() / bundledName).string();
}

}  // namespace movirak
