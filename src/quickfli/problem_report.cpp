#include "quickfli/problem_report.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "base/problem_wait.h"
#include "console/signal_bridge.h"
#include "console/terminal_session.h"

namespace movirak::quickfli {

namespace {

// Shows the line on a cleared screen until a key; the terminating signal
// that came instead, or 0.
int showUntilAKey(const std::string& line) {
  TerminalSession session(STDIN_FILENO, STDERR_FILENO, Terminal::SignalKeys::all);
  // The picker draws its whole menu again afterwards: the screen is ours.
  const std::string shown =
      std::string(signal_bridge::problemScreenStart) + line + std::string(signal_bridge::problemScreenEnd);
  // Raw mode moves a line feed straight down: the lines end with CR LF.
  session.guard().setMode(shown, "\x1b[0m");
  while (!session.hasKey() && !session.inputEnded()) {
    const signal_bridge::Arrivals arrivals = session.wait(std::nullopt);
    if (arrivals.terminateSignal == 0) session.guard().followJobControl(arrivals);
    // Come before a stop or while stopped, it ends the wait.
    if (const int signal = signal_bridge::peekTermination(); signal != 0) return signal;
  }
  return 0;
}

}  // namespace

void reportProblem(const std::string& file, const std::string& what, bool mayWait) {
  reportLine("quickfli: " + file + ": " + what, mayWait);
}

void reportLine(const std::string& line, bool mayWait) {
  int signal = 0;
  bool shown = false;
  if (mayWait && problemsWaitForAKey()) {
    try {
      signal = showUntilAKey(line);
      shown = true;
    } catch (const std::runtime_error&) {
      // A terminal that refuses raw keys gets the message the plain way.
    }
  }
  if (!shown) std::fprintf(stderr, "%s\n", line.c_str());
  if (signal != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
}

}  // namespace movirak::quickfli
