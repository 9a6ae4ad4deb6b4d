// Loaded into the programs under test with LD_PRELOAD: a process about to
// exec a program whose path holds MOVIRAK_TEST_STOP_BEFORE_EXEC stops by
// SIGTSTP first, as Ctrl-Z typed at that very moment stops it, and execs
// once continued.
#include <dlfcn.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>

namespace {

using Execve = int (*)(const char*, char* const[], char* const[]);

// Looked up before any fork, where a child could not look safely.
Execve realExecve = nullptr;
__attribute__((constructor)) void findRealExecve() { realExecve = reinterpret_cast<Execve>(dlsym(RTLD_NEXT, "execve")); }

}  // namespace

extern "C" int execve(const char* path, char* const argv[], char* const envp[]) {
  const char* name = std::getenv("MOVIRAK_TEST_STOP_BEFORE_EXEC");
  if (name && *name && std::strstr(path, name)) raise(SIGTSTP);
  return realExecve(path, argv, envp);
}
