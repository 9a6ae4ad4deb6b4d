#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/signal_bridge.h"
#include "console/terminal.h"

namespace movirak {

// The terminal taken over by one program. Each change pushes its undo; the
// undos run in reverse order, and running them twice is harmless. A crash
// signal writes the same undos, prepared in advance.
class TerminalGuard {
 public:
  TerminalGuard(int inputFd, int outputFd);
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  Terminal& terminal() { return terminal_; }

  // Routes the signals that concern the terminal to the signal bridge until
  // release(); returns the descriptor that wakes on them.
  int watchSignals();
  // Raw keys (Terminal::enterRawMode); throws std::runtime_error when the
  // terminal refuses, rather than running on in echo mode.
  void enterRawMode(Terminal::SignalKeys keys);
  // Writes enter now and leave when the change is undone.
  void setMode(std::string_view enter, std::string_view leave);
  // Bytes that put right what another program left on (its alternate
  // screen, say): written now, and again at the next way out should a
  // stalled terminal have thrown them away before it took them.
  void repair(std::string_view bytes);

  // Undoes the terminal changes but keeps them, for resume() to make again:
  // the terminal in its ordinary state while another program has it. A
  // terminal that another process group has by now is left alone: whoever
  // took it has put it right.
  // Keys typed before are dropped unless kept: for a command run while the
  // menu waits, typed keys belong to whoever reads next.
  void suspend(bool dropTypedKeys = true);
  // Keys typed while suspended are dropped unless kept: another program's,
  // except where it reads none.
  void resume(bool dropTypedKeys = true);
  // Undoes every change, the signal routing last.
  void release();

  // Job control, for the arrivals of the signal bridge: stops the process
  // by signal with the terminal handed back, and takes it again once
  // continued with the terminal its own; continued in the background, it
  // stops again. An ending signal that comes while it is stopped leaves the
  // terminal handed back, for the program to end.
  void stopUntilContinued(int signal);
  // The stops alone, the terminal left as it is: returns once continued
  // with the terminal this process's own, or once an ending signal came.
  void stopUntilOurs(int signal);
  // Continued after a stop it could not see coming (SIGSTOP): makes every
  // change again where another program has changed the terminal's mode
  // meanwhile, or stops, when the terminal is another group's. A continue
  // the terminal did not notice costs nothing, not even the keys typed.
  // True when the terminal was taken again.
  bool retake();
  // Either of the two, for what the signal bridge reported; true when the
  // terminal was handed back.
  bool followJobControl(const signal_bridge::Arrivals& arrivals);

 private:
  struct Change {
    bool rawMode;
    Terminal::SignalKeys keys;
    std::string enter, leave;
    std::uint64_t enteredBy = 0;  // the place in the output after enter
    bool undoOwed = false;        // let go of in another group's hands, still on
  };
  // again: made anew after a suspend().
  void apply(Change& change, bool again);
  void undo(const Change& change, bool dropTypedKeys = true);
  // Undoes the modes left on where another group took the terminal; whether any were.
  bool undoWhatIsOwed();
  void prepareCrashRestore();

  Terminal terminal_;
  std::vector<Change> changes_;
  std::string repair_;
  bool suspended_ = false;
  bool watchingSignals_ = false;
};

}  // namespace movirak
