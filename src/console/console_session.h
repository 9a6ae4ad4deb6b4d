#pragma once

#include <chrono>
#include <optional>

#include "console/key_decoder.h"
#include "console/key_input.h"
#include "console/screen_output.h"
#include "console/terminal_guard.h"
#include "console/terminal_painter.h"
#include "console/text_console.h"
#include "dos/console_handover.h"

namespace movirak {

// The console taken over for one run: the cell screen shown on the terminal,
// the keyboard, and the signals that concern them. Ending the session, by
// finish() or the destructor, puts the terminal back as it was, cursor shown.
class ConsoleSession final : public KeyInput, public ConsoleHandover, public ScreenOutput {
 public:
  ConsoleSession(int inputFd, int outputFd);
  ~ConsoleSession() override;

  TextConsole& screen() { return screen_; }
  // Brings the terminal up to date with the screen in one write.
  void present() override;
  // The last picture with the cursor shown at the print position, then the
  // terminal's own mode back.
  void finish();

  KeyString readKey() override;
  void awaitKey() override;
  // SIGINT and SIGQUIT are ignored before the keys can raise them again, and
  // heeded again only once they cannot.
  void handOver() override;
  void waitForChild(pid_t child) override;
  void takeBack() override;

 private:
  void presentWithCursor();
  void takeInput(int timeoutMs);
  void handleSignals();
  std::chrono::milliseconds escapeDelayLeft() const;
  Terminal& terminal() { return guard_.terminal(); }

  TerminalGuard guard_;
  TextConsole screen_;
  TerminalPainter painter_;
  KeyDecoder decoder_;
  int wakeFd_;
  std::chrono::milliseconds escapeDelay_;
  std::chrono::steady_clock::time_point lastByte_{};
  std::optional<KeyString> pipedKey_;
  bool inputEnded_ = false;
  bool finished_ = false;
};

}  // namespace movirak
