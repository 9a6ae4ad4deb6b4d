#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"
#include "console/signal_bridge.h"
#include "console/terminal_guard.h"

namespace movirak {

// The terminal one program takes over, the one loop both programs wait in:
// raw keys decoded as they arrive (a piped keyboard gives a key a byte),
// the signals that concern the terminal through the signal bridge, and
// every change undone on the way out by the guard.
class TerminalSession {
 public:
  using Clock = std::chrono::steady_clock;

  // Watches the signals, then takes raw keys with the signal keys given;
  // std::runtime_error when either cannot be had, with the terminal left as it was.
  TerminalSession(int inputFd, int outputFd, Terminal::SignalKeys keys);
  // Waits for an answer still owed (settleOwedAnswers) before the guard gives the terminal back.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  TerminalGuard& guard() { return guard_; }
  Terminal& terminal() { return guard_.terminal(); }
  int wakeFd() const { return wakeFd_; }

  // Waits until a key is ready, a signal arrives, the input ends, output
  // that waited for room has all gone out, or the deadline passes (none: no
  // limit), half a second at most, and returns the signals that came; a
  // terminal found in another group's foreground counts as a continue.
  // A lone Esc is held for the Esc delay, in case a sequence follows. Once
  // the input has ended, only signals and the deadline are waited for.
  signal_bridge::Arrivals wait(std::optional<Clock::time_point> deadline);

  // Writes the queries and collects the terminal's replies until one that
  // last() accepts, or bound has passed, so that a terminal that never
  // answers costs no more. Keys typed meanwhile wait their turn; replies
  // that come later are dropped, never taken as keys.
  struct Asked {
    std::vector<TerminalReply> replies;
    signal_bridge::Arrivals signals;  // what came while it waited
  };
  Asked ask(std::string_view queries, std::chrono::milliseconds bound, bool (*last)(const TerminalReply&));
  // An answer that was still owed when ask() gave up may yet come, late (a
  // slow link): until it has, or lateAnswerBound after the question, a lone
  // Esc waits for it, and this waits for it before the terminal goes to
  // another program, so that it reaches nobody as keys.
  static constexpr std::chrono::milliseconds lateAnswerBound{500};
  void settleOwedAnswers();

  bool hasKey() const { return decoder_.hasKey() || !pipedKeys_.empty(); }
  KeyString takeKey();
  // A pipe at its end, or a terminal that hung up.
  bool inputEnded() const { return inputEnded_; }

 private:
  signal_bridge::Arrivals waitFor(std::optional<Clock::time_point> deadline, bool forReplies);
  void readInput();

  TerminalGuard guard_;
  int wakeFd_;
  KeyDecoder decoder_;
  std::deque<KeyString> pipedKeys_;
  std::chrono::milliseconds escapeDelay_;
  Clock::time_point lastByte_{};
  std::array<char, 256> buffer_{};
  bool inputEnded_ = false;
  bool collecting_ = false;  // replies are kept only while a question is open
  bool (*lastAnswer_)(const TerminalReply&) = nullptr;
  std::optional<Clock::time_point> owedUntil_;  // while the last answer may still come
};

}  // namespace movirak
