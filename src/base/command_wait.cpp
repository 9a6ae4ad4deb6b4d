#include "base/command_wait.h"

namespace movirak {

void appendActions(CommandWait::Actions& to, const CommandWait::Actions& more) {
  to.insert(to.end(), more.begin(), more.end());
}

CommandWait::Actions CommandWait::stop(int signal) {
  state_ = State::stopped;
  deadline_.reset();
  return {{Step::takeTerminal}, {Step::stopSelf, signal}};
}

CommandWait::Actions CommandWait::stopRequested(int signal, Clock::time_point now) {
  if (state_ != State::running) return {};
  state_ = State::stopping;
  stopSignal_ = signal;
  deadline_ = now + stopBound_;
  return {{Step::signalCommand, signal}};
}

CommandWait::Actions CommandWait::commandStopped(int signal) {
  switch (state_) {
    case State::running:
      // SIGSTOP, sent to the command alone, is nobody else's business.
      return isTerminalStop(signal) ? stop(signal) : Actions{};
    case State::stopping:
      return stop(stopSignal_);
    case State::stopped:
      return {};
    case State::ending:
      // Stopped on its way out: it cannot end until it goes on.
      return {{Step::signalCommand, SIGCONT}};
  }
  return {};
}

CommandWait::Actions CommandWait::continued(bool terminalOurs) {
  switch (state_) {
    case State::stopped:
      // Continued in the background (bg, or a stray SIGCONT): the terminal
      // is the shell's, so the job stops again, as on output from there.
      if (!terminalOurs) return {{Step::stopSelf, SIGTTOU}};
      state_ = State::running;
      return {{Step::giveTerminal}, {Step::signalCommand, SIGCONT}};
    case State::stopping:
      // A continue that comes before the stop calls it off.
      state_ = State::running;
      deadline_.reset();
      return {{Step::signalCommand, SIGCONT}};
    case State::running:
      // The whole job goes on, a command stopped on its own included.
      return {{Step::signalCommand, SIGCONT}};
    case State::ending:
      return {};
  }
  return {};
}

CommandWait::Actions CommandWait::endRequested(int signal, Clock::time_point now) {
  if (state_ == State::ending) return {};
  state_ = State::ending;
  endingSignal_ = signal;
  deadline_ = now + endBound_;
  // A stopped command acts on a signal only once continued.
  return {{Step::signalCommand, signal}, {Step::signalCommand, SIGCONT}};
}

CommandWait::Actions CommandWait::timePassed(Clock::time_point now) {
  if (!deadline_ || now < *deadline_) return {};
  deadline_.reset();
  if (state_ == State::stopping) {
    // It ignores the stop: halted as it stands, so that it draws nothing over the shell.
    Actions actions{{Step::signalCommand, SIGSTOP}};
    appendActions(actions, stop(stopSignal_));
    return actions;
  }
  if (state_ == State::ending) return {{Step::signalCommand, SIGKILL}};
  return {};
}

CommandWait::Actions CommandWait::arrived(const Arrived& arrived, Clock::time_point now) {
  Actions actions;
  if (arrived.endingSignal != 0) appendActions(actions, endRequested(arrived.endingSignal, now));
  if (arrived.stopSignal != 0) {
    appendActions(actions, stopRequested(arrived.stopSignal, now));
  } else if (arrived.continued) {
    appendActions(actions, continued(true));
  }
  appendActions(actions, timePassed(now));
  return actions;
}

}  // namespace movirak
