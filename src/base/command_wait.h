#pragma once

#include <signal.h>

#include <chrono>
#include <optional>
#include <vector>

namespace movirak {

// SIGTSTP, SIGTTIN and SIGTTOU: the stops the terminal and job control send,
// which a shell expects the whole job to follow, unlike a SIGSTOP.
inline bool isTerminalStop(int signal) { return signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU; }

// What a program does about the command it waits for, as a shell does for
// its job: the picker for the interpreter's process group, the interpreter
// for its program. Pure: the events come in, the steps to take go out.
// - A terminal stop of the command stops this program too, the terminal
//   taken back first; a stop sent to this program goes to the command,
//   which has a while to hand its terminal back before SIGSTOP halts it.
// - Continued with the terminal its job's, this program gives the command
//   the terminal and continues it; continued without, it stops again.
// - An ending signal goes to the command with a SIGCONT, so that a stopped
//   one acts on it; the command has a while to end before SIGKILL.
// - A SIGSTOP of the command alone is its own: its SIGCONT has it go on.
class CommandWait {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Step {
    giveTerminal,    // the command's process group has the terminal again, its settings as it left them
    takeTerminal,    // back to this program, with the settings it found
    signalCommand,   // send signal to the command
    stopSelf,        // stop this program by signal, until it is continued
  };
  struct Action {
    Step step;
    int signal = 0;
    bool operator==(const Action&) const = default;
  };
  using Actions = std::vector<Action>;

  CommandWait(std::chrono::milliseconds stopBound, std::chrono::milliseconds endBound)
      : stopBound_(stopBound), endBound_(endBound) {}

  // A terminal stop (SIGTSTP, SIGTTIN, SIGTTOU) reached this program.
  Actions stopRequested(int signal, Clock::time_point now);
  // The command reported itself stopped by signal.
  Actions commandStopped(int signal);
  // This program was continued: after its own stop, or by a stray SIGCONT.
  // terminalOurs: its job (this program or the command) has the terminal.
  Actions continued(bool terminalOurs);
  // A signal whose default ends a program reached this program.
  Actions endRequested(int signal, Clock::time_point now);
  // Time has passed: a bound may be up.
  Actions timePassed(Clock::time_point now);

  // What reached this program while it waited, however it learnt of it.
  struct Arrived {
    int stopSignal = 0;    // a terminal stop
    bool continued = false;
    int endingSignal = 0;  // a signal whose default ends a program
  };
  // Each of them in turn (an ending first, a stop before a continue), then the time.
  Actions arrived(const Arrived& arrived, Clock::time_point now);

  // When timePassed() must be called next; none while nothing waits on time.
  std::optional<Clock::time_point> deadline() const { return deadline_; }
  // The ending signal that came, to end by once the command has gone; 0: none.
  int endingSignal() const { return endingSignal_; }

 private:
  enum class State { running, stopping, stopped, ending };
  Actions stop(int signal);

  std::chrono::milliseconds stopBound_, endBound_;
  State state_ = State::running;
  int stopSignal_ = 0;
  int endingSignal_ = 0;
  std::optional<Clock::time_point> deadline_;
};

// Appends more to to.
void appendActions(CommandWait::Actions& to, const CommandWait::Actions& more);

}  // namespace movirak
