#pragma once

#include <signal.h>

#include <span>

namespace movirak {

// The signals whose default action ends a process, in one list for every
// program of ours: each is watched, so that the terminal is put back and
// the program then ends by that very signal.

// Faults of the program itself (and SIGABRT, SIGTRAP, SIGSYS, which may be):
// nothing may be waited for, only what was prepared written out.
std::span<const int> crashSignals();
bool isCrashSignal(int signal);
// Every other one but SIGKILL: the standard ones and each real-time signal.
std::span<const int> endingSignals();

// Whether a signal's information says another process sent it (kill(),
// sigqueue()), rather than the kernel for a fault, a key or a write of this
// process's own. Safe in a signal handler.
bool sentByAnotherProcess(const siginfo_t* info);

}  // namespace movirak
