#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/interactive_shell.h"
#include "e2e/picker_session.h"

namespace movirak::testing {

// A run of the picker or the player typed at an interactive shell, in a
// folder of animations, and what a user checks of it: how the shell says
// it stopped or ended, what is left running, and the terminal as the shell
// gets it back.
class JobRun {
 public:
  explicit JobRun(const std::map<std::string, std::string>& environment = {});

  InteractiveShell& shell() { return *shell_; }
  PtyProcess& pty() { return shell_->pty(); }
  EmulatedTerminal& screen() { return shell_->screen(); }

  // movirak typed at the prompt, and its menu.
  void startPicker();
  // quickfli typed at the prompt with its arguments, and its first frame.
  void startPlayer(const std::string& arguments = "CYCLE.FLI");
  // Enter at the menu: the player draws, under the interpreter (and
  // whatever else the COMSPEC runs: processes in all, the picker first).
  void playFirst(std::size_t processes = 3);

  pid_t picker() const { return run.at(0); }
  pid_t interpreter() const { return interpreter_ ? interpreter_ : run.at(1); }
  pid_t player() const { return player_ ? player_ : run.back(); }

  // The shell's word that the job stopped by signal, every process of the
  // run stopped, and the terminal handed back.
  void expectStopped(int signal);
  // fg typed at the prompt; waits until the shell has handed the terminal
  // over and, where the picker runs a command, the picker has handed it on,
  // so that keys typed next are the run's.
  void fg(bool commandRuns = true);
  // fg, then the player's drawing or the menu.
  void fgToPlaying();
  void fgToMenu();
  // q while playing, then Esc at the menu: the shell says 0, nothing is left.
  void quitAndEnd();
  void endWithEsc();
  // The shell says the job ended by signal, and nothing of it is left.
  void expectEndedBy(int signal);

  // The terminal as the shell needs it: cooked, the main screen, a visible
  // cursor, and the keyboard mode pushed as often as popped.
  // outputWhole false: the kernel may have thrown output away before this
  // terminal read it, and only the line settings are checked.
  void expectHandedBack(bool outputWhole = true);
  void expectNothingLeft();

  PickerSession session;
  std::vector<pid_t> run;

 private:
  std::unique_ptr<InteractiveShell> shell_;
  pid_t player_ = 0, interpreter_ = 0;
};

// A frame on the screen: the player has asked the terminal what it can
// show and had its answers, which a stop must not leave to the shell.
inline bool drawing(EmulatedTerminal& s) { return playerDrawing(s); }

}  // namespace movirak::testing
