#pragma once

namespace movirak {

// Piped keyboard input ran out: the program ends at once, without a closing screen.
struct InputExhausted {};

// SIGTERM or SIGHUP arrived: the program puts the terminal back and ends by that signal.
struct TerminationRequested {
  int signal;
};

}  // namespace movirak
