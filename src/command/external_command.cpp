#include "command/external_command.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "base/ending_signals.h"
#include "base/job_control.h"
#include "base/process.h"

namespace movirak::command {

namespace {

std::atomic<pid_t> runningChild{0};
// The ending signal to end by once the child has gone, if any.
std::atomic<int> endingSignal{0};

// Only async-signal-safe work: the program's one job is to wait for its
// child, so a signal that would end it is handed straight to the child, as
// timeout(1) does, and ends this one too once the child has gone. SIGINT
// and SIGQUIT typed at the terminal reach the child from it directly; as
// system() does, the waiting parent lets those be, and heeds the ones a
// process sent only once the child returns. A SIGTSTP sent to this process
// alone goes to the child, whose stop then stops the job (below).
void onSignal(int signal, siginfo_t* info, void*) {
  const int savedErrno = errno;
  const pid_t child = runningChild.load();
  const bool sent = sentByAnotherProcess(info);
  if (isCrashSignal(signal) && !sent) {
    // A fault of this program's own: it ends at once.
    std::signal(signal, SIG_DFL);
    raise(signal);
  } else if (signal == SIGTSTP) {
    if (child > 0) kill(child, SIGTSTP);
  } else if (signal == SIGINT || signal == SIGQUIT) {
    if (sent) endingSignal = signal;
  } else {
    endingSignal = signal;
    if (child > 0) kill(child, signal);
  }
  errno = savedErrno;
}

template <typename Each>
void forEachFollowed(Each each) {
  for (int signal : crashSignals()) each(signal);
  for (int signal : endingSignals()) each(signal);
  each(SIGTSTP);
}

}  // namespace

int runProgram(const std::string& program, const std::vector<std::string>& arguments, int inputFd,
               int outputFd) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // Held back from before the handler is in place until the child is
  // known, so that none is lost in between.
  sigset_t held, previous;
  sigemptyset(&held);
  forEachFollowed([&](int signal) { sigaddset(&held, signal); });
  sigprocmask(SIG_BLOCK, &held, &previous);
  struct sigaction action {};
  action.sa_sigaction = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  forEachFollowed([&](int signal) { sigaction(signal, &action, nullptr); });
  pid_t child = 0;
  const int error = spawnProcess(program, argv, {.inputFd = inputFd, .outputFd = outputFd}, child);
  if (error == 0) runningChild = child;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (error != 0) {
    std::fprintf(stderr, "movirak-command: cannot run %s: %s\n", program.c_str(), std::strerror(error));
    return 126;
  }
  int status = 0;
  while (true) {
    if (waitpid(child, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      status = -1;
      break;
    }
    if (!WIFSTOPPED(status)) break;
    // Stopped from the terminal or by job control, its terminal handed
    // back: the whole job stops with it, as on Ctrl-Z, and goes on when fg
    // continues it. A SIGSTOP is the child's alone: its SIGCONT has it go on.
    if (isTerminalStop(WSTOPSIG(status))) {
      job_control::stopTheRestOfTheGroup();
      job_control::stopThisProcess();
    }
  }
  runningChild = 0;
  if (const int signal = endingSignal.load(); signal != 0) {
    // Ended by the signal as well, once the child has gone.
    std::signal(signal, SIG_DFL);
    raise(signal);
  }
  return shellStatus(status);
}

}  // namespace movirak::command
