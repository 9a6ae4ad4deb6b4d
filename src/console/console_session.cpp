#include "console/console_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <utility>

#include "base/job_control.h"
#include "base/process.h"
#include "base/unique_fd.h"
#include "console/environment.h"
#include "console/poll_timeout.h"
#include "console/run_end.h"
#include "console/signal_bridge.h"
#include "console/terminal_answers.h"

namespace movirak {

namespace {

constexpr std::string_view childModesOff = "\x1b[?1049l\x1b[?2026l\x1b[0m";

TerminalPainter makePainter(const Terminal& terminal) {
  const Terminal::Size size = terminal.size();
  // NO_COLOR, set and not empty, asks every program for no colour at all.
  const char* noColour = std::getenv("NO_COLOR");
  return TerminalPainter(colourDepthFromEnvironment(), size.rows, size.columns, !(noColour && *noColour),
                         outputCharsetFromLocale());
}

}  // namespace

ConsoleSession::ConsoleSession(int inputFd, int outputFd)
    : session_(inputFd, outputFd), painter_(makePainter(session_.terminal())) {
  session_.guard().setMode(TerminalPainter::takeOverSequence(), TerminalPainter::handBackSequence());
}

ConsoleSession::~ConsoleSession() {
  try {
    finish();
  } catch (...) {
    // Nothing more can be done for a terminal that refuses to be restored.
  }
}

void ConsoleSession::present() { terminal().write(painter_.paint(screen_)); }

void ConsoleSession::presentWithCursor() {
  screen_.setCursorVisible(true);
  present();
}

void ConsoleSession::finish() {
  if (finished_) return;
  finished_ = true;
  presentWithCursor();
  session_.settleOwedAnswers();
  session_.guard().release();
  painter_.handedBack();
}

void ConsoleSession::handOver() {
  signal_bridge::leaveTypedInterruptsToTheCommand(true);
  job_control::adoptOrphans();
  presentWithCursor();
  // A late answer to the menu's question is not the command's to read.
  session_.settleOwedAnswers();
  session_.guard().suspend();
  painter_.handedBack();
}

namespace {

// How long a stop waits for the command to stop first, its terminal handed
// back: ours take a tenth of that on a stalled terminal; one that ignores
// the stop (a COMSPEC script that traps it) is given up on.
constexpr std::chrono::milliseconds commandStopBound{1000};
// How long what a command left running has to end once asked.
constexpr std::chrono::milliseconds leftoverBound{1000};

bool hasStopped(pid_t child) {
  siginfo_t info{};
  // Looked at, not taken: an ending stays for the wait that collects it.
  return waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED | WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == child && info.si_code == CLD_STOPPED;
}

}  // namespace

int ConsoleSession::waitForChild(pid_t child) {
  // A descriptor that becomes readable when the child ends, so that the wait
  // can watch the signal pipe too. Where it is refused (older kernels,
  // seccomp filters), SIGCHLD wakes the signal pipe instead.
  const UniqueFd childEnded(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
  int passedOn = 0;
  // While a stop is under way: when the command's time to stop first is up.
  std::optional<std::chrono::steady_clock::time_point> stopBy;
  int status = -1;
  while (true) {
    if (!childEnded) {
      const pid_t ended = waitpid(child, &status, WNOHANG);
      if (ended == child) break;
      if (ended < 0 && errno != EINTR) {
        status = -1;
        break;
      }
    }
    // Only once the command has stopped, its terminal handed back, does
    // this process stop: the shell takes the terminal the moment it does.
    if (stopBy && (hasStopped(child) || std::chrono::steady_clock::now() >= *stopBy)) {
      stopBy.reset();
      signal_bridge::stopProcess();
    }
    pollfd fds[2] = {{session_.wakeFd(), POLLIN, 0}, {childEnded ? childEnded.get() : -1, POLLIN, 0}};
    const int ready = poll(fds, 2, pollTimeout(stopBy));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      status = waitForProcess(child);
      break;
    }
    if (fds[0].revents & POLLIN) {
      // The child has the terminal: a resize or a continue is its business,
      // and takeBack() repaints everything anyway.
      const signal_bridge::Arrivals arrivals = signal_bridge::drain();
      // SIGINT and SIGQUIT sent to this process are heeded once the command
      // returns, as a shell heeds them for the job it waits on; every other
      // ending signal goes to the command now, so that it ends first.
      const int signal = arrivals.terminateSignal;
      if (signal != 0 && signal != passedOn && signal != SIGINT && signal != SIGQUIT) {
        kill(child, signal);
        passedOn = signal;
        stopBy.reset();
      }
      // Ctrl-Z stops the whole group, and the shell waits for us to stop
      // too; a stop sent to this process alone, or by a process of the
      // command, goes to the whole group, so that the command does not go
      // on drawing over the shell.
      if (arrivals.stopRequested && !stopBy && passedOn == 0) {
        job_control::stopTheRestOfTheGroup();
        stopBy = std::chrono::steady_clock::now() + commandStopBound;
      }
    }
  }
  // Nothing the command started may go on drawing or reading keys.
  job_control::endLeftovers(leftoverBound);
  return status;
}

void ConsoleSession::takeBack() {
  // Asked to end while the child ran: the terminal stays as the child left
  // it (it may have hung up), for finish() to restore what it can.
  if (const int signal = signal_bridge::peekTermination(); signal != 0) throw TerminationRequested{signal};
  // A child that died uncleanly may have left its own modes on; a terminal
  // still in synchronized output would look frozen.
  session_.guard().repair(childModesOff);
  session_.guard().resume();
  signal_bridge::leaveTypedInterruptsToTheCommand(false);
  screen_.setCursorVisible(false);
  const Terminal::Size size = terminal().size();
  painter_.resize(size.rows, size.columns);
  handleSignals(signal_bridge::drain());
}

void ConsoleSession::handleSignals(const signal_bridge::Arrivals& arrivals) {
  if (arrivals.terminateSignal != 0) throw TerminationRequested{arrivals.terminateSignal};
  if (arrivals.stopRequested || arrivals.continued) {
    // The prompt comes back below the screen, with the cursor where it stands.
    presentWithCursor();
    session_.guard().followJobControl(arrivals);
    screen_.setCursorVisible(false);
  }
  if (arrivals.resized || arrivals.stopRequested || arrivals.continued) {
    // Size and contents are unknown after a stop: everything is drawn again.
    const Terminal::Size size = terminal().size();
    painter_.resize(size.rows, size.columns);
    present();
  }
}

void ConsoleSession::askTheTerminal() {
  if (asked_) return;
  asked_ = true;
  // The screen as it stands goes out first: a terminal that never answers
  // holds nothing back.
  present();
  const TerminalSession::Asked asked =
      session_.ask(pickerQueries(), std::chrono::milliseconds(100), isLastAnswer);
  // The direct-colour question set a colour and reset it.
  painter_.coloursReset();
  TerminalAnswers answers;
  answers.graphicsAsked = false;
  for (const TerminalReply& reply : asked.replies) takeAnswer(answers, reply);
  cellsFromWindow(answers, terminal().size().columns, terminal().size().rows);
  // The player need not ask again what the terminal has told.
  setenv(answersVariable, describeAnswers(answers).c_str(), 1);
  // Disambiguated keys, pushed on the terminal's own stack and popped on every way out.
  if (answers.kittyKeyboard) session_.guard().setMode("\x1b[>1u", "\x1b[<u");
  // A terminal that keeps 24-bit colour shows the VGA colours exactly.
  if (answers.directColour) painter_.useDirectColour();
  handleSignals(asked.signals);
}

KeyString ConsoleSession::readKey() {
  askTheTerminal();
  // A look at what has come, without waiting.
  handleSignals(session_.wait(TerminalSession::Clock::now()));
  if (session_.hasKey()) return session_.takeKey();
  if (session_.inputEnded()) throw InputExhausted{};
  return {};
}

void ConsoleSession::awaitKey() {
  askTheTerminal();
  while (!session_.hasKey() && !session_.inputEnded()) handleSignals(session_.wait(std::nullopt));
}

}  // namespace movirak
