#include "base/job_control.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace movirak::job_control {

void stopTheRestOfTheGroup() {
  // Held while it goes out, so that our own copy is not taken for a second stop.
  sigset_t stop, previous;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_BLOCK, &stop, &previous);
  kill(0, SIGTSTP);
  // Our copy, pending, is let go of before the handler could see it.
  struct sigaction ignore {};
  struct sigaction handler {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTSTP, &ignore, &handler);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  sigaction(SIGTSTP, &handler, nullptr);
}

void stopThisProcess() {
  // SIGTSTP is held while its default is put in place and raised, so that
  // every copy that comes meanwhile (from the terminal and from the others
  // of the job at once) makes one stop: one let through at its default
  // first would stop the process, and the raise, after the continue, stop
  // it a second time.
  sigset_t tstp, mask;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_BLOCK, &tstp, &mask);
  struct sigaction previous {};
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &previous);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  // Continued: SIGCONT has thrown away any stop still pending.
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &previous, nullptr);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

void adoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

namespace {

// The children of this process in its process group, from /proc.
std::vector<pid_t> childrenInOurGroup() {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  const pid_t self = getpid(), group = getpgrp();
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == self) continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid pgrp …": the name may hold anything, the last ')' ends it.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0, processGroup = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld", &state, &parent, &processGroup) != 3) continue;
    if (parent == self && processGroup == group && state != 'Z') children.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return children;
}

void reapEnded() {
  int status = 0;
  while (waitpid(-1, &status, WNOHANG) > 0) {
  }
}

}  // namespace

void endLeftovers(std::chrono::milliseconds bound) {
  reapEnded();
  std::vector<pid_t> left = childrenInOurGroup();
  if (left.empty()) return;
  for (const pid_t pid : left) {
    kill(pid, SIGTERM);
    kill(pid, SIGCONT);  // a stopped one acts on it only once continued
  }
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!left.empty()) {
    std::erase_if(left, [](pid_t pid) {
      int status = 0;
      return waitpid(pid, &status, WNOHANG) != 0;
    });
    if (left.empty()) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      for (const pid_t pid : left) kill(pid, SIGKILL);
      for (const pid_t pid : left) waitpid(pid, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  reapEnded();
}

}  // namespace movirak::job_control
