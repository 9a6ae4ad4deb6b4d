#include "command/external_command.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "base/error_text.h"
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

// The next signal, waiting until deadline at most, as what reached this
// program; nothing when the time is up.
CommandWait::Arrived nextSignal(const sigset_t& followed, job_control::CommandJob::Deadline deadline) {
  siginfo_t info{};
  int signal = 0;
  while (signal <= 0) {
    if (deadline) {
      const auto left = std::max(*deadline - CommandWait::Clock::now(), CommandWait::Clock::duration::zero());
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
      const timespec timeout{static_cast<time_t>(seconds.count()),
                             static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
      signal = sigtimedwait(&followed, &info, &timeout);
    } else {
      signal = sigwaitinfo(&followed, &info);
    }
    if (signal <= 0 && errno != EINTR) return {};
  }
  CommandWait::Arrived arrived;
  if (isTerminalStop(signal)) {
    arrived.stopSignal = signal;
  } else if (signal == SIGCONT) {
    arrived.continued = true;
  } else if (signal != SIGCHLD) {
    arrived.endingSignal = signal;
  }
  return arrived;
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
    std::fprintf(stderr, "movirak-command: cannot run %s: %s\n", program.c_str(), errorText(error).c_str());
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
  const int status = job.waitForEnd(
      wait, [&followed](job_control::CommandJob::Deadline deadline) { return nextSignal(followed, deadline); },
      stopSelf);
  // Ended by the signal as well, once the child has gone.
  const int signal = wait.endingSignal();
  if (signal != 0) std::signal(signal, SIG_DFL);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (signal != 0) raise(signal);
  return shellStatus(status);
}

}  // namespace movirak::command
