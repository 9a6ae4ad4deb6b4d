#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "base/error_text.h"
#include "base/command_line_problem.h"
#include "base/operand_command_line.h"
#include "base/problem_wait.h"
#include "base/standard_descriptors.h"
#include "base/standard_output.h"
#include "base/version.h"
#include "console/console_session.h"
#include "console/run_end.h"
#include "dos/file_channels.h"
#include "dos/interpreter_runner.h"
#include "dos/platform_services.h"
#include "picker/program_frame.h"

namespace {

constexpr const char* usage =
    "usage: movirak [--] [FOLDER]\n"
    "       movirak -h | --help | --version\n"
    "Lists the FLI animations of FOLDER, or of the current folder, on an 80 x 25\n"
    "text screen and plays the chosen one with quickfli.\n"
    "\n"
    "Keys: arrows, Home and End move the bar; Enter plays; Esc ends.\n"
    "\n"
    "Environment: COMSPEC (the command interpreter), COLORTERM (truecolor or\n"
    "24bit for exact colours), TERM, NO_COLOR (no colour, the bar in reverse\n"
    "video), ESCDELAY (milliseconds a lone Esc waits).\n"
    "\n"
    "See movirak(1) for the names it lists and why.\n";

// Why a folder cannot be shown, in this program's words.
std::string folderProblem(int error) {
  switch (error) {
    case ENOENT:
      return "no such folder";
    case ENOTDIR:
      return "not a folder";
    default:
      return movirak::errorText(error);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace movirak;
  movirak::openClosedStandardDescriptors();
  const OperandCommandLine read = readOperands("movirak", usage, argc, argv);
  if (read.endWith) return *read.endWith;
  if (read.operands.size() > 1) return commandLineProblem("movirak", "extra operand '" + read.operands[1] + "'");
  // A folder named is shown as if started there: the listing, the names
  // and the player all work in the current folder.
  if (!read.operands.empty()) {
    const std::string& folder = read.operands.front();
    if (chdir(folder.c_str()) != 0) {
      std::fprintf(stderr, "movirak: %s: %s\n", folder.c_str(), folderProblem(errno).c_str());
      return 1;
    }
    if (char here[PATH_MAX]; getcwd(here, sizeof here)) setenv("PWD", here, 1);
  }
  // Nothing is drawn where it cannot be seen.
  constexpr int noTerminal = 3;
  if (!isatty(STDOUT_FILENO)) {
    std::fputs("movirak: the menu needs a terminal on standard output\n", stderr);
    return noTerminal;
  }
  if (const char* term = std::getenv("TERM"); term && std::string_view(term) == "dumb") {
    std::fputs("movirak: TERM=dumb names a terminal that cannot show the menu; set TERM to the terminal's own name\n",
               stderr);
    return noTerminal;
  }
  setenv(waitOnProblemVariable, "1", 1);
  int endingSignal = 0;
  std::string reason;
  try {
    ConsoleSession session(STDIN_FILENO, STDOUT_FILENO);
    auto [interpreter, whyNone, bundled] = findInterpreter("movirak-command");
    InterpreterRunner commands(session, std::move(interpreter), std::move(whyNone), bundled);
    FileChannels files;
    PlatformServices services(commands, files);
    Picker picker(session.screen(), session, session, services);
    try {
      reason = runPicker(picker);
    } catch (const InputExhausted&) {
    } catch (const TerminationRequested& request) {
      endingSignal = request.signal;
    }
    session.finish();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "movirak: %s\n", error.what());
    return 1;
  }
  // Below the closing screen, where the prompt goes on, as a shell program says it.
  if (!reason.empty()) std::fprintf(stderr, "movirak: %s\n", reason.c_str());
  if (endingSignal != 0) {
    // Ended by the signal, as the parent expects, now that the terminal is back.
    std::signal(endingSignal, SIG_DFL);
    std::raise(endingSignal);
  }
  return 0;
}
