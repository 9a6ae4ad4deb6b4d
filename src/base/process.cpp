#include "base/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace movirak {

namespace {

// posix_spawn's attribute and file-action objects, destroyed on every way out.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  int error = 0;

  SpawnSetup() {
    error = posix_spawnattr_init(&attributes);
    if (error == 0 && (error = posix_spawn_file_actions_init(&actions)) != 0) posix_spawnattr_destroy(&attributes);
    ready = error == 0;
  }
  ~SpawnSetup() {
    if (!ready) return;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  void check(int result) {
    if (error == 0) error = result;
  }

  bool ready = false;
};

}  // namespace

int spawnProcess(const std::string& program, const std::vector<std::string>& argv, const SpawnOptions& options,
                 pid_t& child) {
  SpawnSetup setup;
  if (setup.error != 0) return setup.error;
  // Signals we ignore or catch must reach the child at their defaults.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT, SIGTTIN, SIGTTOU, SIGUSR1,
                     SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGCHLD}) {
    sigaddset(&defaults, signal);
  }
  sigset_t none;
  sigemptyset(&none);
  setup.check(posix_spawnattr_setsigdefault(&setup.attributes, &defaults));
  setup.check(posix_spawnattr_setsigmask(&setup.attributes, &none));
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (options.ownGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    setup.check(posix_spawnattr_setpgroup(&setup.attributes, 0));
    // Done in the child with every signal held, so SIGTTOU cannot stop it.
    if (options.foregroundOf >= 0) {
      setup.check(posix_spawn_file_actions_addtcsetpgrp_np(&setup.actions, options.foregroundOf));
    }
  }
  setup.check(posix_spawnattr_setflags(&setup.attributes, flags));
  if (options.inputFd >= 0) {
    setup.check(posix_spawn_file_actions_adddup2(&setup.actions, options.inputFd, STDIN_FILENO));
  }
  if (options.outputFd >= 0) {
    setup.check(posix_spawn_file_actions_adddup2(&setup.actions, options.outputFd, STDOUT_FILENO));
  }
  if (setup.error != 0) return setup.error;
  std::vector<std::string> words = argv;
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return posix_spawn(&child, program.c_str(), &setup.actions, &setup.attributes, pointers.data(), environ);
}

int waitForProcess(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

int shellStatus(int waitStatus) {
  if (waitStatus < 0) return 126;
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 1;
}

}  // namespace movirak
