/*
 * Sorts signal numbers by exclusion: one found in neither fixed table counts as ending, so
 * crashSignals() and endingSignals() never overlap.
 */
#include "base/ending_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>

namespace movirak {

namespace {

constexpr std::array crashes = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// By default these stop, continue or are ignored; SIGKILL cannot be watched.
constexpr std::array notEnding = {SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGCHLD, SIGURG, SIGWINCH};

std::vector<int> collectEnding() {
  std::vector<int> signals;
  const auto listed = [](const auto& list, int signal) {
    return std::find(list.begin(), list.end(), signal) != list.end();
  };
  // 32 and 33 are the C library's own, below SIGRTMIN.
  for (int signal = 1; signal <= SIGRTMAX; signal = signal == 31 ? SIGRTMIN : signal + 1) {
    if (!listed(crashes, signal) && !listed(notEnding, signal)) signals.push_back(signal);
  }
  return signals;
}

}  // namespace

std::span<const int> crashSignals() { return crashes; }

bool isCrashSignal(int signal) { return std::find(crashes.begin(), crashes.end(), signal) != crashes.end(); }

std::span<const int> endingSignals() {
  // Built once, on the first call, which allocates and so must not come from a signal handler; the
  // vector never changes afterwards, which keeps returned spans valid.
  static const std::vector<int> signals = collectEnding();
  return signals;
}

bool sentByAnotherProcess(const siginfo_t* info) {
  // kill() gives si_code 0 and sigqueue() a negative one, while a kernel fault's is positive; the
  // pid test rules out signals this process sent itself.
  return info != nullptr && info->si_code <= 0 && info->si_pid != getpid();
}


}  // namespace movirak
