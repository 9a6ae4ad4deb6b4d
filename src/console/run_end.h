#pragma once

namespace movirak {

// The ways a run of one of the programs ends early; each is thrown to main,
// which puts the terminal back and ends as it says.

// A closing screen has been drawn: the run is over, with exit code 0.
struct RunEnded {};

// Piped keyboard input ran out: the program ends at once, without a closing screen.
struct InputExhausted {};

// SIGTERM or SIGHUP arrived: the program puts the terminal back and ends by that signal.
struct TerminationRequested {
  int signal;
};

}  // namespace movirak
