#include "command/external_command.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "base/command_wait.h"
#include "base/ending_signals.h"
#include "base/job_control.h"
#include "base/process.h"

namespace movirak::command {

namespace {

// How long the program has to stop, its terminal handed back, before it is
// halted, and to end once passed an ending signal before it is killed.
constexpr std::chrono::milliseconds stopBound{1000};
constexpr std::chrono::milliseconds endBound{1000};

// The signals this program follows while its program runs: held from
// before the child starts and taken one at a time, so that none is lost
// and none interrupts. One ignored by whoever started us stays ignored;
// a fault of this program's own still ends it at once, held or not.
sigset_t followedSignals() {
  sigset_t followed;
  sigemptyset(&followed);
  const auto follow = [&](int signal) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) sigaddset(&followed, signal);
  };
  for (int signal : crashSignals()) follow(signal);
  for (int signal : endingSignals()) follow(signal);
  for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGCHLD}) sigaddset(&followed, signal);
  return followed;
}

// What came while this program was stopped: its continue, an ending signal.
job_control::CommandJob::Woken collectAfterStop(const sigset_t& followed) {
  job_control::CommandJob::Woken woken;
  woken.continued = false;
  const timespec now{0, 0};
  siginfo_t info{};
  for (int signal; (signal = sigtimedwait(&followed, &info, &now)) > 0;) {
    if (signal == SIGCONT) {
      woken.continued = true;
    } else if (!isTerminalStop(signal) && signal != SIGCHLD && woken.endingSignal == 0) {
      woken.endingSignal = signal;
    }
  }
  return woken;
}

// The next signal, waiting until deadline at most; 0 when the time is up.
int nextSignal(const sigset_t& followed, std::optional<CommandWait::Clock::time_point> deadline) {
  siginfo_t info{};
  while (true) {
    int signal = 0;
    if (deadline) {
      const auto left = std::max(*deadline - CommandWait::Clock::now(), CommandWait::Clock::duration::zero());
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
      const timespec timeout{static_cast<time_t>(seconds.count()),
                             static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
      signal = sigtimedwait(&followed, &info, &timeout);
    } else {
      signal = sigwaitinfo(&followed, &info);
    }
    if (signal > 0) return signal;
    if (errno != EINTR) return 0;
  }
}

}  // namespace

int runProgram(const std::string& program, const std::vector<std::string>& arguments, int inputFd,
               int outputFd) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const sigset_t followed = followedSignals();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &followed, &previous);
  pid_t child = 0;
  // The child starts with every signal at its default and none held.
  if (const int error = spawnProcess(program, argv, {.inputFd = inputFd, .outputFd = outputFd}, child); error != 0) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    std::fprintf(stderr, "movirak-command: cannot run %s: %s\n", program.c_str(), std::strerror(error));
    return 126;
  }
  // The program shares this one's process group: a stop or a key of the
  // terminal's reaches both, and this one follows what the program does.
  CommandWait wait(stopBound, endBound);
  job_control::CommandJob job(child, false, isatty(STDIN_FILENO) ? STDIN_FILENO : -1, nullptr);
  const auto stopSelf = [&followed](int signal) {
    job_control::stopThisProcess(signal);
    return collectAfterStop(followed);
  };
  int status = -1;
  while (true) {
    job_control::CommandJob::News news = job.look(wait);
    job.carryOut(wait, std::move(news.actions), stopSelf);
    if (news.endedWith) {
      status = *news.endedWith;
      break;
    }
    const int signal = nextSignal(followed, wait.deadline());
    const auto now = CommandWait::Clock::now();
    CommandWait::Actions actions;
    if (isTerminalStop(signal)) {
      actions = wait.stopRequested(signal, now);
    } else if (signal == SIGCONT) {
      actions = wait.continued(true);
    } else if (signal != 0 && signal != SIGCHLD) {
      actions = wait.endRequested(signal, now);
    }
    const CommandWait::Actions timed = wait.timePassed(now);
    actions.insert(actions.end(), timed.begin(), timed.end());
    job.carryOut(wait, std::move(actions), stopSelf);
  }
  if (const int signal = wait.endingSignal(); signal != 0) {
    // Ended by the signal as well, once the child has gone.
    std::signal(signal, SIG_DFL);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    raise(signal);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return shellStatus(status);
}

}  // namespace movirak::command
