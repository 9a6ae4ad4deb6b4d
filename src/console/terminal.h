#pragma once

#include <termios.h>

#include "base/unique_fd.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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
  bool inputIsTerminal() const { return inputIsTerminal_; }
  // The settings found at start, for the crash handler; null if not a terminal.
  const termios* originalSettings() const { return inputIsTerminal_ ? &original_ : nullptr; }

  // Which keys still raise signals in raw mode: Ctrl-Z always, so that the
  // job can be stopped from the keyboard; Ctrl-C and Ctrl-\\ where they end
  // the program rather than being keys of its own.
  enum class SignalKeys { suspendOnly, all };
  // No echo, no line editing, no CR to NL, no output processing, and only
  // the signal keys asked for. Keys typed before it are kept unless
  // dropTypedKeys. False when the input is a terminal that refuses the change.
  bool enterRawMode(SignalKeys keys, bool dropTypedKeys = false);
  // The settings found; keys typed meanwhile are dropped unless kept for
  // the next to read (a listing's interpreter reads none).
  void restoreMode(bool dropTypedKeys = true);
  // Whether the terminal is still in the raw mode this program set: a shell
  // that took it meanwhile has put its own mode back.
  bool stillRaw() const;

  // The descriptor that is the terminal, for job control: the input, else
  // the output; -1 when neither is one.
  int terminalFd() const;
  // Whether the terminal is this process's to change: its group is in the
  // foreground, or there is no job control on it.
  bool isOurs() const;

  struct Size {
    int rows, columns;
    int pixelWidth = 0, pixelHeight = 0;  // of the whole window; 0 when the terminal does not say
  };
  // The output's window size; 25 x 80 when it is not a terminal.
  Size size() const;

  // Queues the bytes and sends what the terminal takes now, never waiting
  // for a terminal that reads slowly; the rest goes out with sendPending().
  // A terminal that has gone away is written to no more.
  void write(std::string_view bytes);
  bool outputPending() const { return sent_ < pending_.size(); }
  // The descriptor to poll for room while output is pending.
  int sendingFd() const { return sendingFd_; }
  void sendPending();
  // Every byte ever queued has a place: the count queued before it.
  std::uint64_t queued() const { return queued_; }
  // The place up to which the queue has gone to the kernel.
  std::uint64_t sentThrough() const { return queued_ - (pending_.size() - sent_); }
  // Waits at most bound for the queue to go out. What a stalled terminal
  // has not taken by then is thrown away, with what the kernel still holds
  // for it, and a sequence cut short is cancelled, so that what is written
  // next (the way back to its ordinary state) reaches it and reads as meant.
  // Returns the places [first, second) of the bytes thrown away.
  std::pair<std::uint64_t, std::uint64_t> finishOutput(std::chrono::milliseconds bound);
  // The terminal is another process group's now, which has put it right:
  // what waits to go out is dropped and the mode taken as given back.
  void letGo();

 private:
  // One write of at most most bytes to the shared output, never blocking.
  ssize_t writeShared(std::size_t most);

  int inputFd_;
  int outputFd_;
  // The output opened again without blocking, so that the flag is ours
  // alone and not the shell's; the output itself where it cannot be.
  UniqueFd ownSendingFd_;
  int sendingFd_;
  std::string pending_;
  std::size_t sent_ = 0;
  std::uint64_t queued_ = 0;
  bool inputIsTerminal_ = false;
  bool raw_ = false;
  bool broken_ = false;
  termios original_{};
  termios raw_settings_{};
};

}  // namespace movirak
