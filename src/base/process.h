#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace movirak {

struct SpawnOptions {
  int inputFd = -1;   // becomes the child's standard input; -1 keeps ours
  int outputFd = -1;  // becomes its standard output; -1 keeps ours
  // A process group of its own, led by the child, as a shell gives a job.
  bool ownGroup = false;
  // With ownGroup: the terminal whose foreground the new group becomes
  // before the program starts, so that it never meets the terminal as a
  // background job; -1: none. The caller must have it in its foreground.
  int foregroundOf = -1;
};

// Starts program (a path, never looked up) with argv[0] and the arguments
// given, the environment inherited and every signal at its default and
// unblocked, as a freshly started program expects. Returns 0 and the child,
// or the errno that kept it from starting.
int spawnProcess(const std::string& program, const std::vector<std::string>& argv, const SpawnOptions& options,
                 pid_t& child);

// Waits for the child to end, through interrupted waits; its wait status,
// or -1 when it cannot be waited for.
int waitForProcess(pid_t child);

// The exit status a shell reports for a wait status: the code, or 128 + the signal.
int shellStatus(int waitStatus);

}  // namespace movirak
