#include "console/console_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/process.h"
#include "base/unique_fd.h"
#include "console/run_end.h"
#include "console/signal_bridge.h"

namespace movirak {

namespace {

constexpr std::string_view childModesOff = "\x1b[?1049l\x1b[?2026l\x1b[0m";

// How long a lone Esc waits for the rest of a sequence; curses honours ESCDELAY too.
std::chrono::milliseconds escapeDelayFromEnvironment() {
  constexpr int fallback = 50;
  const char* text = std::getenv("ESCDELAY");
  int value = fallback;
  if (text && *text) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() || ptr != end || value < 0) value = fallback;
  }
  return std::chrono::milliseconds(std::min(value, 10000));
}

TerminalPainter makePainter(const Terminal& terminal) {
  const Terminal::Size size = terminal.size();
  return TerminalPainter(colourDepthFromEnvironment(), size.rows, size.columns);
}

}  // namespace

ConsoleSession::ConsoleSession(int inputFd, int outputFd)
    : guard_(inputFd, outputFd),
      painter_(makePainter(guard_.terminal())),
      wakeFd_(guard_.watchSignals()),
      escapeDelay_(escapeDelayFromEnvironment()) {
  guard_.enterRawMode();
  guard_.setMode(TerminalPainter::takeOverSequence(), TerminalPainter::handBackSequence());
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
  guard_.release();
  painter_.handedBack();
}

void ConsoleSession::handOver() {
  signal_bridge::ignoreInterrupts();
  presentWithCursor();
  guard_.suspend();
  painter_.handedBack();
}

void ConsoleSession::waitForChild(pid_t child) {
  // A descriptor that becomes readable when the child ends, so that the wait
  // can watch the signal pipe too.
  const UniqueFd childEnded(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
  int passedOn = 0;
  while (childEnded) {
    pollfd fds[2] = {{childEnded.get(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int ready = poll(fds, wakeFd_ >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) break;
    if (fds[1].revents & POLLIN) {
      // The child has the terminal: a resize or a continue is its business,
      // and takeBack() repaints everything anyway.
      const signal_bridge::Arrivals arrivals = signal_bridge::drain();
      if (arrivals.terminateSignal != 0 && arrivals.terminateSignal != passedOn) {
        kill(child, arrivals.terminateSignal);
        passedOn = arrivals.terminateSignal;
      }
      // Ctrl-Z stops the child's whole group; the shell waits for us to stop too.
      if (arrivals.stopRequested) signal_bridge::stopProcess();
    }
  }
  waitForProcess(child);
}

void ConsoleSession::takeBack() {
  // Asked to end while the child ran: the terminal stays as the child left
  // it (it may have hung up), for finish() to restore what it can.
  if (const int signal = signal_bridge::peekTermination(); signal != 0) throw TerminationRequested{signal};
  // A child that died uncleanly may have left its own modes on; a terminal
  // still in synchronized output would look frozen.
  terminal().write(childModesOff);
  guard_.resume();
  signal_bridge::restoreInterrupts();
  screen_.setCursorVisible(false);
  const Terminal::Size size = terminal().size();
  painter_.resize(size.rows, size.columns);
  handleSignals();
}

void ConsoleSession::handleSignals() {
  const signal_bridge::Arrivals arrivals = signal_bridge::drain();
  if (arrivals.terminateSignal != 0) throw TerminationRequested{arrivals.terminateSignal};
  if (arrivals.stopRequested || arrivals.continued) {
    // The prompt comes back below the screen, with the cursor where it stands.
    presentWithCursor();
    if (arrivals.stopRequested) {
      guard_.stopUntilContinued();
    } else {
      guard_.retake();
    }
    screen_.setCursorVisible(false);
  }
  if (arrivals.resized || arrivals.stopRequested || arrivals.continued) {
    // Size and contents are unknown after a stop: everything is drawn again.
    const Terminal::Size size = terminal().size();
    painter_.resize(size.rows, size.columns);
    present();
  }
}

std::chrono::milliseconds ConsoleSession::escapeDelayLeft() const {
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - lastByte_);
  return std::max(escapeDelay_ - waited, std::chrono::milliseconds(0));
}

void ConsoleSession::takeInput(int timeoutMs) {
  pollfd fds[2] = {{terminal().inputFd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  const int ready = poll(fds, wakeFd_ >= 0 ? 2 : 1, timeoutMs);
  if (ready < 0) {
    if (errno == EINTR) return;
    inputEnded_ = true;
    return;
  }
  if (ready > 0 && wakeFd_ >= 0 && (fds[1].revents & POLLIN)) handleSignals();
  if (ready == 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return;
  // A piped keyboard gives one byte per key, undecoded.
  char buffer[256];
  const std::size_t wanted = terminal().inputIsTerminal() ? sizeof buffer : 1;
  const ssize_t n = read(terminal().inputFd(), buffer, wanted);
  if (n > 0) {
    if (terminal().inputIsTerminal()) {
      decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      lastByte_ = std::chrono::steady_clock::now();
    } else {
      pipedKey_ = ordinaryKey(static_cast<std::uint8_t>(buffer[0]));
    }
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    inputEnded_ = true;
  }
}

KeyString ConsoleSession::readKey() {
  handleSignals();
  if (!decoder_.hasKey() && !pipedKey_) takeInput(0);
  if (decoder_.pending() && !decoder_.hasKey() && escapeDelayLeft().count() == 0) decoder_.expire();
  if (pipedKey_) return std::exchange(pipedKey_, std::nullopt).value();
  if (decoder_.hasKey()) return decoder_.takeKey();
  if (inputEnded_) throw InputExhausted{};
  return {};
}

void ConsoleSession::awaitKey() {
  while (!decoder_.hasKey() && !pipedKey_ && !inputEnded_) {
    if (decoder_.pending()) {
      const auto left = escapeDelayLeft();
      if (left.count() == 0) {
        decoder_.expire();
        continue;
      }
      takeInput(static_cast<int>(left.count()));
    } else {
      takeInput(-1);
    }
  }
}

}  // namespace movirak
