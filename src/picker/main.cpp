/*
 * Answers the options, checks that standard output can show the menu, then builds the session, the
 * command runner and the services, and runs the picker on them. A normal return, exhausted input
 * and a termination request all meet at session.finish(), while another standard exception skips
 * it and gives status 1. The closing message and the signal wait until the session's scope has
 * ended.
 */
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "base/command_line_problem.h"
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
    "usage: movirak [-h | --help | --version]\n"
    "Lists the FLI animations of the current folder on an 80 x 25 text screen\n"
    "and plays the chosen one with quickfli.\n"
    "\n"
    "Keys: arrows, Home and End move the bar; Enter plays; Esc ends.\n"
    "\n"
    "Environment: COMSPEC (the command interpreter), COLORTERM (truecolor or\n"
    "24bit for exact colours), TERM, NO_COLOR (no colour, the bar in reverse\n"
    "video), ESCDELAY (milliseconds a lone Esc waits).\n"
    "\n"
    "See movirak(1) for the names it lists and why.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace movirak;
  // Comes first, because a file opened while descriptor 0, 1 or 2 is closed would be given that
  // number.
  movirak::openClosedStandardDescriptors();
  bool optionsEnded = false;
  // Any argument but a first "--" ends the run here, so the earliest one decides: "--help x"
  // prints the help, "x --help" is refused.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!optionsEnded && asksForHelp(argument)) {
      std::fputs(usage, stdout);
      return finishStandardOutput("movirak");
    }
    if (!optionsEnded && argument == "--version") {
      std::printf("movirak %s\n", std::string(movirakVersion).c_str());
      return finishStandardOutput("movirak");
    }
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
      return commandLineProblem("movirak", "unrecognized option '" + argument + "'");
    } else {
      // The folder is the current one: nothing else is named.
      return commandLineProblem("movirak", "extra operand '" + argument + "'");
    }
  }
  // Nothing is drawn where it cannot be seen.
  constexpr int noTerminal = 3;
  if (!isatty(STDOUT_FILENO)) {
    std::fputs("movirak: the menu needs a terminal on standard output\n", stderr);
    return noTerminal;
  }
  // An unset TERM passes.
  if (const char* term = std::getenv("TERM"); term && std::string_view(term) == "dumb") {
    std::fputs("movirak: TERM=dumb names a terminal that cannot show the menu; set TERM to the terminal's own name\n",
               stderr);
    return noTerminal;
  }
  // Set before any command runs, so that started programs can inherit it; the last argument
  // replaces a value already there.
  setenv(waitOnProblemVariable, "1", 1);
  int endingSignal = 0;
  std::string reason;
  try {
    // Later objects are built on earlier ones, and destruction runs in reverse, so the session
    // outlives whatever uses it.
    ConsoleSession session(STDIN_FILENO, STDOUT_FILENO);
    auto [interpreter, whyNone, bundled] = findInterpreter("movirak-command");
    InterpreterRunner commands(session, std::move(interpreter), std::move(whyNone), bundled);
    FileChannels files;
    PlatformServices services(commands, files);
    Picker picker(session.screen(), session, session, services);
    try {
      // Assigned only on a normal return: both exceptions caught below leave the reason empty, and
      // no message is printed for them.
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
    // Needs the default action set just before; with a handler still in place the process could
    // live on and report status 0.
    std::raise(endingSignal);
  }
  return 0;
}
