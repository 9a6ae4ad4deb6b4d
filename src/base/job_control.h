#pragma once

#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>

#include "base/command_wait.h"

namespace movirak::job_control {

// Stops this process by signal (SIGTSTP, SIGTTIN or SIGTTOU) as its default
// action does, and returns once it is continued; in an orphaned process
// group, which nobody could continue, the kernel drops the stop and it
// returns at once. However many copies come meanwhile, it stops once.
// calledOff, if given, is asked once the stop is raised: true (a continue
// came meanwhile) throws the stop away.
void stopThisProcess(int signal, bool (*calledOff)() = nullptr);

// Whether this process's group is the terminal's foreground (false for no terminal).
bool inForeground(int terminalFd);
// Whether the terminal is this process's to use: it is not a terminal, not
// the controlling one, or this process's group is in its foreground.
bool terminalIsOurs(int terminalFd);

// While it lives, SIGTTOU is held: terminal calls go through from the
// background too, rather than stopping the process halfway through handing
// the terminal over.
class TtouHeld {
 public:
  TtouHeld();
  ~TtouHeld();
  TtouHeld(const TtouHeld&) = delete;
  TtouHeld& operator=(const TtouHeld&) = delete;

 private:
  sigset_t previous_;
};

// The orphans of what this process starts (a player whose interpreter was
// killed, say) become its children rather than init's, so that it can
// wait for them to end.
void adoptOrphans();

// The command a program waits for, as the system sees it: one process in
// this program's group, or the leader of a group of its own that may have
// been handed the terminal.
class CommandJob {
 public:
  // terminalFd: the controlling terminal (-1: none); where the command has
  // a group of its own, it was given the terminal, and ours (if any) are
  // the settings this program puts back whenever it takes it.
  CommandJob(pid_t child, bool ownGroup, int terminalFd, const termios* ours);

  // What a stop of this program's own brought: whether it was continued
  // (false: the stop was dropped), and an ending signal that came meanwhile.
  struct Woken {
    bool continued = true;
    int endingSignal = 0;
  };
  using Deadline = std::optional<CommandWait::Clock::time_point>;
  // Waits for the child to end, doing what wait says at each of its stops
  // and at what reaches this program: next waits until the deadline at most
  // and says what came (none: nothing can be waited on), stopSelf stops
  // this program. The child's wait status, -1 when it cannot be had.
  int waitForEnd(CommandWait& wait, const std::function<std::optional<CommandWait::Arrived>(Deadline)>& next,
                 const std::function<Woken(int)>& stopSelf);

  // Once the child has ended: everything left in its group is asked to end
  // (SIGTERM, SIGCONT), then after bound killed; nothing outside the group
  // is touched. Returns when the group is gone, or another bound later.
  void endTheRest(std::chrono::milliseconds bound);
  // The terminal back to this program, if the command's group has it.
  void takeTerminalBack();

 private:
  // The child's news, without waiting: a stop it made goes to wait, and
  // its wait status once it has ended (and is collected).
  struct News {
    std::optional<int> endedWith;  // wait status; -1 when it cannot be waited for
    CommandWait::Actions actions;
  };
  News look(CommandWait& wait);
  // Carries out the actions and those that follow from them, each stop of
  // this program's own through stopSelf.
  void carryOut(CommandWait& wait, CommandWait::Actions actions, const std::function<Woken(int)>& stopSelf);
  void giveTerminal();
  void signal(int signal);
  // Whether the terminal belongs to this program's job: to it or to the command.
  bool terminalOurs() const;

  pid_t child_;
  bool ownGroup_;
  int terminalFd_;
  std::optional<termios> ours_;
  std::optional<termios> commands_;  // as the command left it at its stop
};

}  // namespace movirak::job_control
