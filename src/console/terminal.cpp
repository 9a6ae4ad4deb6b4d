#include "console/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace movirak {

Terminal::Terminal(int inputFd, int outputFd) : inputFd_(inputFd), outputFd_(outputFd) {
  inputIsTerminal_ = tcgetattr(inputFd_, &original_) == 0;
}

Terminal::~Terminal() { restoreMode(); }

bool Terminal::enterRawMode() {
  if (!inputIsTerminal_ || raw_) return true;
  termios raw = original_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  // Nothing drawn relies on LF becoming CR LF, and unprocessed output is a
  // plain copy in the kernel rather than a byte-by-byte scan.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(inputFd_, TCSAFLUSH, &raw) != 0) return false;
  raw_ = true;
  return true;
}

void Terminal::restoreMode() {
  if (!raw_) return;
  tcsetattr(inputFd_, TCSAFLUSH, &original_);
  raw_ = false;
}

Terminal::Size Terminal::size() const {
  winsize ws{};
  if (ioctl(outputFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    return {ws.ws_row, ws.ws_col, ws.ws_xpixel, ws.ws_ypixel};
  }
  return {25, 80};
}

void Terminal::write(std::string_view bytes) {
  while (!bytes.empty() && !broken_) {
    const ssize_t n = ::write(outputFd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone else made the shared descriptor non-blocking: wait for room.
      pollfd room{outputFd_, POLLOUT, 0};
      poll(&room, 1, -1);
    } else {
      broken_ = true;
    }
  }
}

}  // namespace movirak
