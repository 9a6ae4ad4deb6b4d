#include "base/job_control.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <thread>

#include "base/process.h"

namespace movirak::job_control {

TtouHeld::TtouHeld() {
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous_);
}

TtouHeld::~TtouHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

namespace {

void reapEnded() {
  int status = 0;
  while (waitpid(-1, &status, WNOHANG) > 0) {
  }
}

}  // namespace

void stopThisProcess(int signal, bool (*calledOff)()) {
  // The three stops are held while the default is put in place and raised,
  // so that every copy that comes meanwhile (from the terminal and from the
  // job's other processes at once) makes one stop: the continue throws
  // away those still held.
  sigset_t stops, mask, one;
  sigemptyset(&stops);
  for (const int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&stops, stop);
  sigemptyset(&one);
  sigaddset(&one, signal);
  sigprocmask(SIG_BLOCK, &stops, &mask);
  struct sigaction previous {};
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signal, &stop, &previous);
  raise(signal);
  if (calledOff && calledOff()) {
    // Ignored, the stop still held is thrown away.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(signal, &ignore, nullptr);
  } else {
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    sigprocmask(SIG_BLOCK, &one, nullptr);
  }
  sigaction(signal, &previous, nullptr);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

bool inForeground(int terminalFd) { return terminalFd >= 0 && tcgetpgrp(terminalFd) == getpgrp(); }

bool terminalIsOurs(int terminalFd) { return terminalFd < 0 || tcgetpgrp(terminalFd) < 0 || inForeground(terminalFd); }

void adoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

CommandJob::CommandJob(pid_t child, bool ownGroup, int terminalFd, const termios* ours)
    : child_(child), ownGroup_(ownGroup), terminalFd_(terminalFd) {
  if (ours) ours_ = *ours;
}

CommandJob::News CommandJob::look(CommandWait& wait) {
  News news;
  while (true) {
    int status = 0;
    const pid_t changed = waitpid(child_, &status, WUNTRACED | WCONTINUED | WNOHANG);
    if (changed < 0 && errno == EINTR) continue;
    if (changed < 0) {
      news.endedWith = -1;
      return news;
    }
    if (changed == 0) return news;
    if (WIFSTOPPED(status)) {
      appendActions(news.actions, wait.commandStopped(WSTOPSIG(status)));
    } else if (!WIFCONTINUED(status)) {
      news.endedWith = status;
      return news;
    }
  }
}

void CommandJob::signal(int signal) { kill(ownGroup_ ? -child_ : child_, signal); }

bool CommandJob::terminalOurs() const {
  return terminalIsOurs(terminalFd_) || (ownGroup_ && tcgetpgrp(terminalFd_) == child_);
}

void CommandJob::giveTerminal() {
  if (!ownGroup_ || !inForeground(terminalFd_)) return;
  const TtouHeld held;
  if (commands_) tcsetattr(terminalFd_, TCSANOW, &*commands_);
  tcsetpgrp(terminalFd_, child_);
}

void CommandJob::takeTerminalBack() {
  if (!ownGroup_ || terminalFd_ < 0 || tcgetpgrp(terminalFd_) != child_) return;
  const TtouHeld held;
  termios settings{};
  if (tcgetattr(terminalFd_, &settings) == 0) commands_ = settings;
  tcsetpgrp(terminalFd_, getpgrp());
  // The settings this program found, as a shell puts its own back.
  if (ours_) tcsetattr(terminalFd_, TCSANOW, &*ours_);
}

void CommandJob::carryOut(CommandWait& wait, CommandWait::Actions actions,
                          const std::function<Woken(int)>& stopSelf) {
  using Step = CommandWait::Step;
  std::deque<CommandWait::Action> queue(actions.begin(), actions.end());
  while (!queue.empty()) {
    const CommandWait::Action action = queue.front();
    queue.pop_front();
    switch (action.step) {
      case Step::giveTerminal:
        giveTerminal();
        break;
      case Step::takeTerminal:
        takeTerminalBack();
        break;
      case Step::signalCommand:
        signal(action.signal);
        break;
      case Step::stopSelf: {
        const Woken woken = stopSelf(action.signal);
        CommandWait::Actions next;
        if (woken.endingSignal != 0) next = wait.endRequested(woken.endingSignal, CommandWait::Clock::now());
        // A stop the kernel dropped (an orphaned group) is not tried again.
        appendActions(next, wait.continued(!woken.continued || terminalOurs()));
        queue.insert(queue.end(), next.begin(), next.end());
        break;
      }
    }
  }
}

int CommandJob::waitForEnd(CommandWait& wait,
                           const std::function<std::optional<CommandWait::Arrived>(Deadline)>& next,
                           const std::function<Woken(int)>& stopSelf) {
  while (true) {
    News news = look(wait);
    const bool acted = !news.actions.empty();
    carryOut(wait, std::move(news.actions), stopSelf);
    if (news.endedWith) return *news.endedWith;
    // A stop of this program's own may have taken the news of the child's
    // end with it (the interpreter collects its signals after a stop): look again.
    if (acted) continue;
    const std::optional<CommandWait::Arrived> arrived = next(wait.deadline());
    if (!arrived) return waitForProcess(child_);
    carryOut(wait, wait.arrived(*arrived, CommandWait::Clock::now()), stopSelf);
  }
}

void CommandJob::endTheRest(std::chrono::milliseconds bound) {
  reapEnded();
  // A command in this program's group left nothing of its own to end.
  if (!ownGroup_ || kill(-child_, SIGTERM) != 0) return;
  kill(-child_, SIGCONT);  // a stopped one acts on it only once continued
  bool killed = false;
  auto deadline = std::chrono::steady_clock::now() + bound;
  while (true) {
    reapEnded();
    if (kill(-child_, 0) != 0) return;
    if (std::chrono::steady_clock::now() >= deadline) {
      if (killed) return;
      kill(-child_, SIGKILL);
      killed = true;
      deadline = std::chrono::steady_clock::now() + bound;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace movirak::job_control
