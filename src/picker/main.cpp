#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>

#include "console/console_session.h"
#include "console/run_end.h"
#include "dos/file_channels.h"
#include "dos/interpreter_runner.h"
#include "dos/platform_services.h"
#include "picker/program_frame.h"

int main() {
  using namespace movirak;
  int endingSignal = 0;
  try {
    ConsoleSession session(STDIN_FILENO, STDOUT_FILENO);
    InterpreterRunner commands(session, findInterpreter("movirak-command"));
    FileChannels files;
    PlatformServices services(commands, files);
    Picker picker(session.screen(), session, session, services);
    try {
      runPicker(picker);
    } catch (const InputExhausted&) {
    } catch (const TerminationRequested& request) {
      endingSignal = request.signal;
    }
    session.finish();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "movirak: %s\n", error.what());
    return 1;
  }
  if (endingSignal != 0) {
    // Ended by the signal, as the parent expects, now that the terminal is back.
    std::signal(endingSignal, SIG_DFL);
    std::raise(endingSignal);
  }
  return 0;
}
