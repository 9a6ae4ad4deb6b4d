#pragma once

namespace movirak {

// Hands the console to a child process and takes it back afterwards.
class ConsoleHandover {
 public:
  virtual ~ConsoleHandover() = default;
  // Screen shown, cursor visible at the print position, terminal in its ordinary mode.
  virtual void handOver() = 0;
  // Raw mode and hidden cursor again; nothing shown on the terminal is trusted.
  virtual void takeBack() = 0;
};

}  // namespace movirak
