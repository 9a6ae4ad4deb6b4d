#include "console/console_session.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <utility>

#include "base/command_wait.h"
#include "base/job_control.h"
#include "base/process.h"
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
    : session_(inputFd, outputFd, Terminal::SignalKeys::suspendOnly), painter_(makePainter(session_.terminal())) {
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
  // A run ended while stopped has handed its terminal back to the shell.
  if (terminal().isOurs()) {
    presentWithCursor();
    session_.settleOwedAnswers();
  }
  session_.guard().release();
  painter_.handedBack();
}

int ConsoleSession::handOver() {
  job_control::adoptOrphans();
  presentWithCursor();
  // A late answer to the menu's question is not the command's to read.
  session_.settleOwedAnswers();
  // Keys typed ahead are the next reader's: the command's, or the menu's
  // again after a listing.
  session_.guard().suspend(false);
  painter_.handedBack();
  // The command's group gets the terminal, from the foreground only: the
  // hand-over is refused from the background (a stop that came as the
  // command was started), and is made once fg continues the run.
  commandTerminal_ = terminal().terminalFd();
  return commandTerminal_;
}

namespace {

// How long a stop waits for the command to stop first, its terminal handed
// back: ours take a tenth of that on a stalled terminal; one that ignores
// the stop (a COMSPEC script that traps it) is halted then.
constexpr std::chrono::milliseconds defaultCommandStopBound{1000};

// MOVIRAK_STOP_WAIT, in milliseconds, sets it: a slow machine's commands
// may need longer, and a test one long enough to be sure of, or short.
std::chrono::milliseconds commandStopBound() {
  const char* text = std::getenv("MOVIRAK_STOP_WAIT");
  if (!text || !*text) return defaultCommandStopBound;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 0 || value > 3600000) return defaultCommandStopBound;
  return std::chrono::milliseconds(value);
}
// How long the command, and what it left running, have to end once asked.
constexpr std::chrono::milliseconds commandEndBound{1000};

}  // namespace

int ConsoleSession::waitForChild(pid_t child) {
  CommandWait wait(commandStopBound(), commandEndBound);
  job_control::CommandJob job(child, true, commandTerminal_, terminal().originalSettings());
  const auto stopSelf = [](int signal) {
    job_control::CommandJob::Woken woken;
    woken.continued = signal_bridge::stopProcess(signal);
    woken.endingSignal = signal_bridge::peekTermination();
    return woken;
  };
  const auto next = [this](job_control::CommandJob::Deadline deadline) -> std::optional<CommandWait::Arrived> {
    // SIGCHLD wakes the pipe for every change of the child's.
    pollfd fd{session_.wakeFd(), POLLIN, 0};
    if (poll(&fd, 1, pollTimeout(deadline)) < 0 && errno != EINTR) return std::nullopt;
    // The child has the terminal: a resize is its business, and takeBack()
    // repaints everything anyway.
    const signal_bridge::Arrivals arrivals = signal_bridge::drain();
    return CommandWait::Arrived{arrivals.stopSignal, arrivals.continued, arrivals.terminateSignal};
  };
  const int status = job.waitForEnd(wait, next, stopSelf);
  // Nothing the command started may go on drawing or reading keys.
  job.endTheRest(commandEndBound);
  job.takeTerminalBack();
  return status;
}

void ConsoleSession::takeBack(bool childReadsNoKeys) {
  TerminalGuard& guard = session_.guard();
  // Back in the background (a stopped run continued with bg), the menu
  // waits until it is in the foreground again.
  if (!terminal().isOurs() && signal_bridge::peekTermination() == 0) guard.stopUntilOurs(SIGTTOU);
  // A child that died uncleanly, or whose way out a typed Ctrl-Z flushed
  // on its way to the terminal, may have left its own modes on; a terminal
  // still in synchronized output would look frozen. Put right however the
  // run goes on.
  if (terminal().isOurs()) guard.repair(childModesOff);
  // Asked to end while the child ran: the rest is for finish() to restore.
  if (const int signal = signal_bridge::peekTermination(); signal != 0) throw TerminationRequested{signal};
  guard.resume(!childReadsNoKeys);
  screen_.setCursorVisible(false);
  const Terminal::Size size = terminal().size();
  painter_.resize(size.rows, size.columns);
  handleSignals(signal_bridge::drain());
}

void ConsoleSession::handleSignals(const signal_bridge::Arrivals& arrivals) {
  if (arrivals.terminateSignal == 0 && (arrivals.stopSignal != 0 || arrivals.continued)) {
    // The prompt comes back below the screen, with the cursor where it stands.
    if (terminal().isOurs()) presentWithCursor();
    session_.guard().followJobControl(arrivals);
    screen_.setCursorVisible(false);
  }
  // Come before a stop or while stopped, it ends the run.
  if (const int signal = signal_bridge::peekTermination(); signal != 0) throw TerminationRequested{signal};
  if (arrivals.resized || arrivals.stopSignal != 0 || arrivals.continued) {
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
      session_.ask(pickerQueries(withinGnuScreenFromEnvironment()), std::chrono::milliseconds(100), isLastAnswer);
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
