#pragma once

#include "console/key_input.h"
#include "console/screen_output.h"
#include "console/terminal_painter.h"
#include "console/terminal_session.h"
#include "console/text_console.h"
#include "dos/console_handover.h"

namespace movirak {

// The console taken over for one picker run: the cell screen shown on the
// terminal session, its keys and its signals. Ending the session, by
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
  int handOver() override;
  int waitForChild(pid_t child) override;
  void takeBack(bool childReadsNoKeys) override;

 private:
  void presentWithCursor();
  // Once, when keys are first waited for, so that the menu is not kept
  // from the screen by the question: where the terminal has the kitty
  // keyboard protocol, Esc comes unambiguous and needs no Esc delay.
  void askTheTerminal();
  void handleSignals(const signal_bridge::Arrivals& arrivals);
  Terminal& terminal() { return session_.terminal(); }

  TerminalSession session_;
  TextConsole screen_;
  TerminalPainter painter_;
  int commandTerminal_ = -1;  // the terminal the command's group was given
  bool finished_ = false;
  bool asked_ = false;
};

}  // namespace movirak
