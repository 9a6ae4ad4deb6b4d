#include "base/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace movirak {

namespace {

// Signals we ignore or catch must reach the child at their defaults.
constexpr int defaultedSignals[] = {SIGINT,  SIGQUIT, SIGPIPE, SIGTERM,   SIGHUP,  SIGWINCH, SIGTSTP, SIGCONT, SIGTTIN,
                                    SIGTTOU, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,  SIGXFSZ, SIGCHLD};

// The child's side, between fork and exec: only calls a signal handler may make.
[[noreturn]] void becomeProgram(const char* program, char* const* argv, const SpawnOptions& options, int report,
                                const int (&handedOver)[2], const sigset_t& none) {
  if (options.ownGroup) setpgid(0, 0);
  // The program starts once its group has the terminal, if it is to have
  // it: the parent closes its end then.
  if (handedOver[0] >= 0) {
    close(handedOver[1]);
    char byte = 0;
    while (read(handedOver[0], &byte, 1) < 0 && errno == EINTR) {
    }
  }
  int error = 0;
  if (options.inputFd >= 0 && dup2(options.inputFd, STDIN_FILENO) < 0) error = errno;
  if (error == 0 && options.outputFd >= 0 && dup2(options.outputFd, STDOUT_FILENO) < 0) error = errno;
  if (error == 0) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (const int signal : defaultedSignals) sigaction(signal, &byDefault, nullptr);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program, argv, environ);
    error = errno;
  }
  // Nobody may be reading by now (it stopped before its exec): the write fails quietly then.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigprocmask(SIG_BLOCK, &pipeSignal, nullptr);
  [[maybe_unused]] const ssize_t ignored = write(report, &error, sizeof error);
  _exit(127);
}

// Whether the child has stopped, its news left for the caller's wait.
bool stoppedBeforeExec(pid_t child) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

}  // namespace

int spawnProcess(const std::string& program, const std::vector<std::string>& argv, const SpawnOptions& options,
                 pid_t& child) {
  std::vector<std::string> words = argv;
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  // The exec's failure comes back through a pipe that the exec closes; a
  // second one says the child's group has been handed the terminal.
  const bool handOver = options.ownGroup && options.foregroundOf >= 0;
  int report[2], handedOver[2] = {-1, -1};
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  if (handOver && pipe2(handedOver, O_CLOEXEC) != 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return error;
  }
  sigset_t all, previous, none;
  sigfillset(&all);
  sigemptyset(&none);
  // Held until the child has set every signal to its default: no handler
  // of ours runs in it. A fork, not posix_spawn's vfork: a child stopped
  // before its exec (Ctrl-Z typed as it starts) must not hold this process
  // up with it, out of reach of every signal.
  sigprocmask(SIG_SETMASK, &all, &previous);
  child = fork();
  if (child == 0) becomeProgram(program.c_str(), pointers.data(), options, report[1], handedOver, none);
  const int forkError = child < 0 ? errno : 0;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  close(report[1]);
  if (handOver) close(handedOver[0]);
  if (forkError != 0) {
    close(report[0]);
    if (handOver) close(handedOver[1]);
    return forkError;
  }
  // As a shell does, in both: whichever runs first, the group is there.
  if (options.ownGroup) setpgid(child, child);
  if (handOver) {
    // Handed over by this process, with SIGTTOU open: from the background
    // (the shell took the terminal back meanwhile) the kernel refuses it,
    // and the child starts in the background, where the terminal stops it.
    tcsetpgrp(options.foregroundOf, child);
    close(handedOver[1]);
  }
  int error = 0;
  while (true) {
    pollfd fd{report[0], POLLIN, 0};
    // Looked at again now and then: a child stopped before its exec is the
    // caller's to follow, and execs once continued.
    const int ready = poll(&fd, 1, 20);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      if (stoppedBeforeExec(child)) break;
      continue;
    }
    const ssize_t got = read(report[0], &error, sizeof error);
    if (got < 0 && errno == EINTR) continue;
    if (got != sizeof error) error = 0;
    break;
  }
  close(report[0]);
  if (error != 0) waitForProcess(child);
  return error;
}

int waitForProcess(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

int shellStatus(int waitStatus) {
  // A failed wait (-1) gives 126, exit code 3 gives 3, and an end by SIGTERM (15) gives 128 + 15 =
  // 143.
  if (waitStatus < 0) return 126;
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 1;
}

}  // namespace movirak
