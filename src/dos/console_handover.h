#pragma once

#include <sys/types.h>

namespace movirak {

// Hands the console to a child process and takes it back afterwards.
class ConsoleHandover {
 public:
  virtual ~ConsoleHandover() = default;
  // Screen shown, cursor visible at the print position, terminal in its
  // ordinary mode. Returns the terminal whose foreground the child's own
  // process group is to be, or -1 where there is none to give.
  virtual int handOver() = 0;
  // Waits for the child the console was handed to, the leader of a process
  // group of its own, following its stops as a shell does; a signal that
  // asks this program to end meanwhile is passed on to the child's group,
  // and heeded once the console is taken back. Its wait status, or -1 when
  // it cannot be had.
  virtual int waitForChild(pid_t child) = 0;
  // Raw mode and hidden cursor again; nothing shown on the terminal is
  // trusted. Keys typed while the child ran were the child's, unless it
  // reads none (a listing): those stay for the menu.
  virtual void takeBack(bool childReadsNoKeys) = 0;
};

}  // namespace movirak
