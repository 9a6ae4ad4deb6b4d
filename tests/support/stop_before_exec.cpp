// Loaded into the programs under test with LD_PRELOAD, to stop a process on
// cue at a moment a signal could otherwise hit only by chance:
// - MOVIRAK_TEST_STOP_BEFORE_EXEC: a process about to exec a program whose
//   path holds it stops by SIGTSTP first, as Ctrl-Z typed at that very
//   moment stops it, and execs once continued;
// - MOVIRAK_TEST_STOP_BEFORE_FORK=N: the picker stops by SIGSTOP just before
//   its Nth fork, as a SIGSTOP sent at that moment stops it.
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

using Execve = int (*)(const char*, char* const[], char* const[]);
using Fork = pid_t (*)();

// Looked up before any fork, where a child could not look safely.
Execve realExecve = nullptr;
Fork realFork = nullptr;
__attribute__((constructor)) void findRealCalls() {
  realExecve = reinterpret_cast<Execve>(dlsym(RTLD_NEXT, "execve"));
  realFork = reinterpret_cast<Fork>(dlsym(RTLD_NEXT, "fork"));
}

int forks = 0;

}  // namespace

extern "C" int execve(const char* path, char* const argv[], char* const envp[]) {
  const char* name = std::getenv("MOVIRAK_TEST_STOP_BEFORE_EXEC");
  if (name && *name && std::strstr(path, name)) raise(SIGTSTP);
  return realExecve(path, argv, envp);
}

extern "C" pid_t fork() {
  const char* nth = std::getenv("MOVIRAK_TEST_STOP_BEFORE_FORK");
  if (nth && *nth && std::strcmp(program_invocation_short_name, "movirak") == 0 && ++forks == std::atoi(nth)) {
    raise(SIGSTOP);
  }
  return realFork();
}
