#include "quickfli/problem_report.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "base/problem_wait.h"
#include "console/signal_bridge.h"
#include "console/terminal_guard.h"

namespace movirak::quickfli {

namespace {

// Waits for a key or a terminating signal; the signal, or 0 for a key.
int waitForKey(int wakeFd) {
  while (true) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return 0;  // nothing to wait on: waiting could never end
    }
    if (fds[1].revents & POLLIN) {
      if (const int signal = signal_bridge::drain().terminateSignal; signal != 0) return signal;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char key;
      if (read(STDIN_FILENO, &key, 1) < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return 0;
    }
  }
}

bool waitWanted(bool mayWait) {
  const char* wanted = std::getenv(waitOnProblemVariable);
  return mayWait && wanted != nullptr && *wanted != '\0' && isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
}

}  // namespace

void reportProblem(const std::string& file, const std::string& what, bool mayWait) {
  const std::string line = "quickfli: " + file + ": " + what;
  if (!waitWanted(mayWait)) {
    std::fprintf(stderr, "%s\n", line.c_str());
    return;
  }
  int signal = 0;
  {
    TerminalGuard guard(STDIN_FILENO, STDERR_FILENO);
    try {
      const int wakeFd = guard.watchSignals();
      guard.enterRawMode();
      // The picker draws its whole menu again afterwards: the screen is ours.
      guard.setMode("\x1b[0m\x1b[2J\x1b[H", "\x1b[0m");
      // Raw mode moves a line feed straight down: the lines end with CR LF.
      guard.terminal().write(line + "\r\n\r\nPress a key to go back.");
      signal = waitForKey(wakeFd);
    } catch (const std::runtime_error&) {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }
  if (signal != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
}

}  // namespace movirak::quickfli
