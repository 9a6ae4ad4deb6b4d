#pragma once

#include <termios.h>

#include <string_view>

namespace movirak {

// The terminal the program draws on: its input and output descriptors, the
// input's raw mode and the window size. The destructor puts back the mode
// the terminal had; doing so twice is harmless.
class Terminal {
 public:
  Terminal(int inputFd, int outputFd);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int inputFd() const { return inputFd_; }
  int outputFd() const { return outputFd_; }
  bool inputIsTerminal() const { return inputIsTerminal_; }
  // The settings found at start, for the crash handler; null if not a terminal.
  const termios* originalSettings() const { return inputIsTerminal_ ? &original_ : nullptr; }

  // No echo, no line editing, no signals from keys, no CR to NL, no output
  // processing. False when the input is a terminal that refuses the change.
  bool enterRawMode();
  void restoreMode();

  struct Size {
    int rows, columns;
    int pixelWidth = 0, pixelHeight = 0;  // of the whole window; 0 when the terminal does not say
  };
  // The output's window size; 25 x 80 when it is not a terminal.
  Size size() const;

  // Writes all of it, retrying partial writes; a terminal that has gone away
  // is written to no more.
  void write(std::string_view bytes);

 private:
  int inputFd_;
  int outputFd_;
  bool inputIsTerminal_ = false;
  bool raw_ = false;
  bool broken_ = false;
  termios original_{};
};

}  // namespace movirak
