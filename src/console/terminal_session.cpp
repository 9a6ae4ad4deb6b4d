#include "console/terminal_session.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "console/poll_timeout.h"

namespace movirak {

namespace {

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

// How often a wait looks at who has the terminal.
constexpr std::chrono::milliseconds foregroundLook{500};

bool anything(const signal_bridge::Arrivals& a) {
  return a.resized || a.stopSignal != 0 || a.continued || a.terminateSignal != 0;
}

}  // namespace

TerminalSession::TerminalSession(int inputFd, int outputFd, Terminal::SignalKeys keys)
    : guard_(inputFd, outputFd), wakeFd_(guard_.watchSignals()), escapeDelay_(escapeDelayFromEnvironment()) {
  guard_.enterRawMode(keys);
}

TerminalSession::~TerminalSession() { settleOwedAnswers(); }

void TerminalSession::settleOwedAnswers() {
  // Only in this program's raw mode: in the shell's line mode a read waits
  // for a whole line, and an answer that came meanwhile is the shell's.
  if (!terminal().stillRaw()) owedUntil_.reset();
  while (owedUntil_ && !inputEnded_ && Clock::now() < *owedUntil_) {
    pollfd fd{terminal().inputFd(), POLLIN, 0};
    if (poll(&fd, 1, pollTimeout(owedUntil_)) <= 0) break;
    readInput();
  }
  owedUntil_.reset();
}

KeyString TerminalSession::takeKey() {
  if (!pipedKeys_.empty()) {
    KeyString key = std::move(pipedKeys_.front());
    pipedKeys_.pop_front();
    return key;
  }
  return decoder_.takeKey();
}

signal_bridge::Arrivals TerminalSession::wait(std::optional<Clock::time_point> deadline) {
  // Who has the terminal is looked at now and then: continued just before
  // the shell took the terminal for the stop it saw first, this program
  // runs on in the background, where no key reaches it. That is a continue
  // in the background, which stops it again.
  const Clock::time_point look = Clock::now() + foregroundLook;
  signal_bridge::Arrivals arrivals = waitFor(deadline ? std::min(*deadline, look) : look, false);
  if (!terminal().isOurs()) arrivals.continued = true;
  return arrivals;
}

TerminalSession::Asked TerminalSession::ask(std::string_view queries, std::chrono::milliseconds bound,
                                            bool (*last)(const TerminalReply&)) {
  Asked asked;
  if (!terminal().inputIsTerminal() || inputEnded_) return asked;
  collecting_ = true;
  terminal().write(queries);
  const auto asked_at = Clock::now();
  const auto deadline = asked_at + bound;
  bool done = false, answered = false;
  while (!done) {
    const signal_bridge::Arrivals arrivals = waitFor(deadline, true);
    asked.signals.resized = asked.signals.resized || arrivals.resized;
    // A continue after an earlier stop calls it off, as the bridge has it.
    if (arrivals.continued) asked.signals.stopSignal = 0;
    if (arrivals.stopSignal != 0) asked.signals.stopSignal = arrivals.stopSignal;
    asked.signals.continued = asked.signals.continued || arrivals.continued;
    if (arrivals.terminateSignal != 0) asked.signals.terminateSignal = arrivals.terminateSignal;
    while (decoder_.hasReply()) {
      asked.replies.push_back(decoder_.takeReply());
      answered = answered || last(asked.replies.back());
      done = done || answered;
    }
    done = done || asked.signals.terminateSignal != 0 || inputEnded_ || Clock::now() >= deadline;
  }
  collecting_ = false;
  lastAnswer_ = last;
  if (!answered && !inputEnded_) owedUntil_ = asked_at + lateAnswerBound;
  return asked;
}

signal_bridge::Arrivals TerminalSession::waitFor(std::optional<Clock::time_point> deadline, bool forReplies) {
  while (true) {
    auto until = deadline;
    // While a question is open, a reply may come in pieces: no Esc delay cuts it off.
    if (!forReplies && decoder_.pending() && !decoder_.hasKey()) {
      // A lone Esc may be the start of an answer still owed: it waits for that.
      if (owedUntil_ && Clock::now() >= *owedUntil_) owedUntil_.reset();
      const auto settled = std::max(lastByte_ + escapeDelay_, owedUntil_.value_or(Clock::time_point{}));
      if (Clock::now() >= settled) decoder_.expire();
      if (!until || settled < *until) until = settled;
    }
    if (forReplies ? decoder_.hasReply() : hasKey()) return {};
    const int timeout = pollTimeout(until);
    // Output that waits for room goes out as the terminal takes it.
    const bool sending = terminal().outputPending();
    pollfd fds[3] = {{inputEnded_ ? -1 : terminal().inputFd(), POLLIN, 0},
                     {wakeFd_, POLLIN, 0},
                     {sending ? terminal().sendingFd() : -1, POLLOUT, 0}};
    const int ready = poll(fds, 3, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      // Nothing can be waited on: report the input as ended rather than spin.
      inputEnded_ = true;
      return {};
    }
    if (fds[1].revents & POLLIN) {
      const signal_bridge::Arrivals arrivals = signal_bridge::drain();
      if (anything(arrivals)) return arrivals;
    }
    if (fds[2].revents != 0) {
      terminal().sendPending();
      // The caller may have something newer to show now.
      if (!terminal().outputPending()) return {};
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      readInput();
      if (inputEnded_ || (forReplies ? decoder_.hasReply() : hasKey())) return {};
    }
    if (deadline && Clock::now() >= *deadline) return {};
  }
}

void TerminalSession::readInput() {
  // A piped keyboard gives one byte per key, undecoded.
  const bool terminalInput = terminal().inputIsTerminal();
  const ssize_t n = read(terminal().inputFd(), buffer_.data(), terminalInput ? buffer_.size() : 1);
  if (n > 0) {
    if (terminalInput) {
      decoder_.feed(std::string_view(buffer_.data(), static_cast<std::size_t>(n)));
      lastByte_ = Clock::now();
      // An answer that comes after its question closed is nobody's key.
      while (!collecting_ && decoder_.hasReply()) {
        const TerminalReply reply = decoder_.takeReply();
        if (owedUntil_ && lastAnswer_ && lastAnswer_(reply)) owedUntil_.reset();
      }
    } else {
      pipedKeys_.push_back(ordinaryKey(static_cast<std::uint8_t>(buffer_[0])));
    }
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    inputEnded_ = true;
  }
}

}  // namespace movirak
