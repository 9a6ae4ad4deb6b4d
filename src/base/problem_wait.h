#pragma once

#include <unistd.h>

#include <cstdlib>

namespace movirak {

// Set by the picker for the commands it runs: a player that meets a problem
// then shows it on a screen of its own and waits for a key, since the
// picker's menu would cover the message at once.
inline constexpr const char* waitOnProblemVariable = "QUICKFLI_WAIT_ON_PROBLEM";

// Whether this program was asked to: the variable set and not empty.
inline bool askedToWaitOnProblem() {
  const char* wanted = std::getenv(waitOnProblemVariable);
  return wanted != nullptr && *wanted != '\0';
}

// Whether a problem then waits for a key: asked to, and both the keyboard
// and the message on a terminal.
inline bool problemsWaitForAKey() { return askedToWaitOnProblem() && isatty(STDIN_FILENO) && isatty(STDERR_FILENO); }

}  // namespace movirak
