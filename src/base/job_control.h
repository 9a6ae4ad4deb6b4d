#pragma once

#include <sys/types.h>

#include <chrono>

namespace movirak::job_control {

// How the three programs of a run follow a stop, as a shell expects of one
// job (ARCHITECTURE.md tells the whole chain):
// - a terminal stop (SIGTSTP, SIGTTIN, SIGTTOU) of any one of them stops
//   the whole job, each handing its terminal back first, so that the shell
//   gets it; fg continues them all, and each takes the terminal again;
// - a SIGSTOP sent to one process is that process's alone: the others wait
//   on, and its SIGCONT has the job go on as before.

// Sends SIGTSTP to every other process of this one's group, as Ctrl-Z
// does; this process's own copy is let go of, so that it is not taken for
// a second stop.
void stopTheRestOfTheGroup();

// Stops this process as SIGTSTP does by default, returning once it is
// continued; in an orphaned process group, which nobody could continue,
// the kernel drops the stop and it returns at once.
void stopThisProcess();

// The orphans of what this process starts (a player whose interpreter was
// killed, say) become its children rather than init's, so that they can be
// found and ended.
void adoptOrphans();

// Ends every child of this process still in its process group, and so on
// its terminal, once the command that started them has ended: SIGTERM and
// SIGCONT, then, after bound, SIGKILL; and waits for the children that
// have ended.
void endLeftovers(std::chrono::milliseconds bound);

}  // namespace movirak::job_control
