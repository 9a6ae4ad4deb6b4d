#include "command/external_command.h"

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "base/process.h"

namespace movirak::command {

namespace {

// Every signal whose default would end this program, and so orphan the
// child: passed on, so that what the picker ends ends with it.
constexpr std::array passedOn = {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
// Typed at the terminal, these reach the child from it directly; as
// system() does, the waiting parent lets them be.
constexpr std::array typedAtTheTerminal = {SIGINT, SIGQUIT};

std::atomic<pid_t> runningChild{0};
std::atomic<int> signalPassedOn{0};

// Only async-signal-safe work: the program's one job is to wait for its
// child, so the signal is handed straight to the child, as timeout(1) does.
void passOn(int signal) {
  const int savedErrno = errno;
  signalPassedOn = signal;
  if (const pid_t child = runningChild.load(); child > 0) kill(child, signal);
  errno = savedErrno;
}

sigset_t passedOnSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : passedOn) sigaddset(&set, signal);
  return set;
}

}  // namespace

int runProgram(const std::string& program, const std::vector<std::string>& arguments, int inputFd,
               int outputFd) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // Held back from before the handler is in place until the child is
  // known, so that none is lost in between.
  const sigset_t held = passedOnSet();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &held, &previous);
  struct sigaction action {};
  action.sa_handler = passOn;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : passedOn) sigaction(signal, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal : typedAtTheTerminal) sigaction(signal, &ignore, nullptr);
  // A stop waits for the child to stop first (below): the picker, and the
  // shell after it, take the terminal back only once the child has.
  sigaction(SIGTSTP, &ignore, nullptr);
  pid_t child = 0;
  const int error = spawnProcess(program, argv, {.inputFd = inputFd, .outputFd = outputFd}, child);
  if (error == 0) runningChild = child;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (error != 0) return 126;
  int status = 0;
  while (true) {
    if (waitpid(child, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      status = -1;
      break;
    }
    if (!WIFSTOPPED(status)) break;
    // The child stopped, its terminal handed back: this one stops with it,
    // and goes on when the job is continued.
    raise(SIGSTOP);
  }
  runningChild = 0;
  if (const int signal = signalPassedOn.load(); signal != 0) {
    // Ended by the signal as well, once the child has gone.
    std::signal(signal, SIG_DFL);
    raise(signal);
  }
  return shellStatus(status);
}

}  // namespace movirak::command
