#include "console/terminal_guard.h"

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "base/error_text.h"
#include "console/signal_bridge.h"

namespace movirak {

namespace {

// How long a way out waits for a terminal that reads slowly or not at all,
// twice: for what was queued before it, and for its own bytes.
constexpr std::chrono::milliseconds handBackBound{40};

}  // namespace

TerminalGuard::TerminalGuard(int inputFd, int outputFd) : terminal_(inputFd, outputFd) {}

TerminalGuard::~TerminalGuard() { release(); }

int TerminalGuard::watchSignals() {
  watchingSignals_ = true;
  prepareCrashRestore();
  return signal_bridge::install();
}

void TerminalGuard::apply(Change& change, bool again) {
  if (change.rawMode) {
    // Keys typed ahead of the program are its own; those typed while
    // another had the terminal were that one's.
    while (!terminal_.enterRawMode(change.keys, again)) {
      // Refused from the background (started with &, or the shell took the
      // terminal after the last look): stopped until it is ours, then again.
      if (errno != EINTR || !watchingSignals_) {
        throw std::runtime_error("cannot set the terminal's mode: " + errorText(errno));
      }
      if (!terminal_.isOurs()) stopUntilOurs(SIGTTOU);
      if (signal_bridge::peekTermination() != 0) return;
    }
  } else {
    terminal_.write(change.enter);
    change.enteredBy = terminal_.queued();
  }
}

void TerminalGuard::undo(const Change& change, bool dropTypedKeys) {
  if (change.rawMode) {
    terminal_.restoreMode(dropTypedKeys);
  } else {
    terminal_.write(change.leave);
  }
}

void TerminalGuard::enterRawMode(Terminal::SignalKeys keys) {
  Change change{true, keys, {}, {}};
  apply(change, false);
  changes_.push_back(change);
  prepareCrashRestore();
}

void TerminalGuard::setMode(std::string_view enter, std::string_view leave) {
  // The undo is known before the change reaches the terminal.
  changes_.push_back(Change{false, Terminal::SignalKeys::all, std::string(enter), std::string(leave)});
  prepareCrashRestore();
  apply(changes_.back(), false);
}

void TerminalGuard::repair(std::string_view bytes) {
  repair_ = bytes;
  terminal_.write(bytes);
}

void TerminalGuard::suspend(bool dropTypedKeys) {
  if (suspended_) return;
  suspended_ = true;
  if (!terminal_.isOurs()) {
    // Its modes are still on (a SIGSTOP gave no time to undo them, or the
    // shell took the terminal unbeknown): they are undone before they are
    // made again, so that a stack such as the kitty keyboard's is popped as
    // often as pushed; those whose enter never reached the terminal are
    // dropped with it, and owe nothing.
    const std::uint64_t sent = terminal_.sentThrough();
    for (Change& change : changes_) change.undoOwed = !change.rawMode && change.enteredBy <= sent;
    terminal_.letGo();
    repair_.clear();
    return;
  }
  // Named parts rather than a structured binding, which clang 14 cannot capture in a lambda.
  const std::pair<std::uint64_t, std::uint64_t> dropped = terminal_.finishOutput(handBackBound);
  const std::uint64_t droppedFrom = dropped.first, droppedTo = dropped.second;
  const auto lost = [&](std::uint64_t by) { return by > droppedFrom && by <= droppedTo; };
  // What the terminal must get back is what it was given. A change whose
  // enter never left this program is not undone. A repair goes out again
  // whenever anything was thrown away: what the kernel held for the
  // terminal goes too, and how much of it the terminal had read, no one can tell.
  if (!repair_.empty() && droppedFrom != droppedTo) terminal_.write(repair_);
  repair_.clear();
  for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
    if (change->rawMode || !lost(change->enteredBy)) undo(*change, dropTypedKeys);
  }
  // Whoever has the terminal next writes straight to it: ours goes first.
  terminal_.finishOutput(handBackBound);
}

void TerminalGuard::resume(bool dropTypedKeys) {
  if (!suspended_) return;
  // The settings first: nothing is written while the terminal may still be
  // the shell's, and asked to end meanwhile, nothing at all.
  for (Change& change : changes_) {
    if (change.rawMode) apply(change, dropTypedKeys);
  }
  if (signal_bridge::peekTermination() != 0) return;
  suspended_ = false;
  undoWhatIsOwed();
  for (Change& change : changes_) {
    if (!change.rawMode) apply(change, dropTypedKeys);
  }
}

bool TerminalGuard::undoWhatIsOwed() {
  bool undone = false;
  for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
    if (!std::exchange(change->undoOwed, false)) continue;
    undo(*change);
    undone = true;
  }
  return undone;
}

void TerminalGuard::release() {
  suspend();
  // Modes a SIGSTOP left on are undone on the way out even where the shell
  // has the terminal by now: they are ours, and its prompt needs them off.
  // Its settings are the shell's and stay as they are.
  if (undoWhatIsOwed()) terminal_.finishOutput(handBackBound);
  changes_.clear();
  suspended_ = false;
  if (watchingSignals_) {
    watchingSignals_ = false;
    signal_bridge::uninstall();
  }
}

void TerminalGuard::stopUntilContinued(int signal) {
  suspend();
  stopUntilOurs(signal);
  if (signal_bridge::peekTermination() == 0) resume();
}

void TerminalGuard::stopUntilOurs(int signal) {
  while (true) {
    const bool continued = signal_bridge::stopProcess(signal);
    // A stop the kernel dropped (an orphaned group) is not tried again.
    if (signal_bridge::peekTermination() != 0 || !continued || terminal_.isOurs()) return;
    signal = SIGTTOU;
  }
}

bool TerminalGuard::followJobControl(const signal_bridge::Arrivals& arrivals) {
  if (arrivals.stopSignal != 0) {
    stopUntilContinued(arrivals.stopSignal);
    return true;
  }
  return arrivals.continued && retake();
}

bool TerminalGuard::retake() {
  if (!terminal_.isOurs()) {
    stopUntilContinued(SIGTTOU);
    return true;
  }
  // A second continue (one from the shell, one from the interpreter) finds
  // everything as it was.
  if (suspended_ || (terminal_.inputIsTerminal() && terminal_.stillRaw())) return false;
  // The shell has put its own mode back while we were stopped.
  suspend();
  resume();
  return true;
}

void TerminalGuard::prepareCrashRestore() {
  // CAN first: a crash may cut a sequence short.
  std::string bytes = "\x18";
  bool rawMode = false;
  for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
    bytes += change->leave;
    rawMode = rawMode || change->rawMode;
  }
  signal_bridge::prepareCrashRestore(terminal_.sendingFd(), terminal_.inputFd(),
                                     rawMode ? terminal_.originalSettings() : nullptr, bytes);
}

}  // namespace movirak
