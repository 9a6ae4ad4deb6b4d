#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "base/job_control.h"

namespace movirak {

namespace {

// The same terminal on a descriptor of its own, or -1: by its name, or,
// where that cannot be seen (a container without the terminal's device),
// through the descriptor's own link in /proc.
int openWithoutBlocking(int fd) {
  constexpr int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  char name[PATH_MAX];
  if (ttyname_r(fd, name, sizeof name) == 0) {
    if (const int own = open(name, flags); own >= 0) return own;
  }
  if (!isatty(fd)) return -1;
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  return open(link.c_str(), flags);
}

// How much of the queue is kept once sent before it is moved down; only
// once it is half the queue or more, so that no byte is moved twice over.
constexpr std::size_t sentKept = 1 << 16;

// Settings put back with SIGTTOU held take effect even where the terminal
// was handed to another group a moment before, rather than stopping the
// process halfway through a hand-over.
int setSettings(int fd, int when, const termios& settings) {
  const job_control::TtouHeld held;
  return tcsetattr(fd, when, &settings);
}

}  // namespace

Terminal::Terminal(int inputFd, int outputFd)
    : inputFd_(inputFd), outputFd_(outputFd), ownSendingFd_(openWithoutBlocking(outputFd)),
      sendingFd_(ownSendingFd_ ? ownSendingFd_.get() : outputFd) {
  inputIsTerminal_ = tcgetattr(inputFd_, &original_) == 0;
}

Terminal::~Terminal() { restoreMode(); }

bool Terminal::enterRawMode(SignalKeys keys, bool dropTypedKeys) {
  if (!inputIsTerminal_ || raw_) return true;
  termios raw = original_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  // The signal characters are kept one by one: Ctrl-Z stops the job, the
  // others are keys where they are not wanted. The queues are not flushed
  // when they are typed: the terminal gets every sequence whole, the undo
  // of each change with it, and answers on their way are not lost.
  raw.c_lflag |= ISIG | NOFLSH;
  if (keys == SignalKeys::suspendOnly) raw.c_cc[VINTR] = raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  // Nothing drawn relies on LF becoming CR LF, and unprocessed output is a
  // plain copy in the kernel rather than a byte-by-byte scan.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Not held back: from the background the kernel refuses them with
  // SIGTTOU, the one look at who has the terminal that no shell can race.
  if (tcsetattr(inputFd_, dropTypedKeys ? TCSAFLUSH : TCSANOW, &raw) != 0) return false;
  // As the terminal keeps them, for stillRaw() to compare.
  if (tcgetattr(inputFd_, &raw_settings_) != 0) raw_settings_ = raw;
  raw_ = true;
  return true;
}

void Terminal::restoreMode(bool dropTypedKeys) {
  if (!raw_) return;
  setSettings(inputFd_, dropTypedKeys ? TCSAFLUSH : TCSANOW, original_);
  raw_ = false;
}

bool Terminal::stillRaw() const {
  termios now{};
  if (!raw_ || tcgetattr(inputFd_, &now) != 0) return false;
  return now.c_iflag == raw_settings_.c_iflag && now.c_oflag == raw_settings_.c_oflag &&
         now.c_lflag == raw_settings_.c_lflag && std::equal(now.c_cc, now.c_cc + NCCS, raw_settings_.c_cc);
}

int Terminal::terminalFd() const {
  if (inputIsTerminal_) return inputFd_;
  return isatty(outputFd_) ? outputFd_ : -1;
}

bool Terminal::isOurs() const { return job_control::terminalIsOurs(terminalFd()); }

Terminal::Size Terminal::size() const {
  winsize ws{};
  if (ioctl(outputFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    return {ws.ws_row, ws.ws_col, ws.ws_xpixel, ws.ws_ypixel};
  }
  return {25, 80};
}

void Terminal::write(std::string_view bytes) {
  if (broken_) return;
  queued_ += bytes.size();
  pending_.append(bytes);
  sendPending();
}

ssize_t Terminal::writeShared(std::size_t most) {
  // The descriptor shared with others blocks, and a terminal may take fewer
  // bytes than it has room for: it is made non-blocking for this one write,
  // so that a stalled terminal never holds us.
  const int flags = fcntl(sendingFd_, F_GETFL);
  if (flags < 0 || fcntl(sendingFd_, F_SETFL, flags | O_NONBLOCK) != 0) return -1;
  const ssize_t n = ::write(sendingFd_, pending_.data() + sent_, most);
  const int error = errno;
  fcntl(sendingFd_, F_SETFL, flags);
  errno = error;
  return n;
}

void Terminal::sendPending() {
  while (outputPending() && !broken_) {
    const std::size_t most = pending_.size() - sent_;
    const ssize_t n = ownSendingFd_ ? ::write(sendingFd_, pending_.data() + sent_, most) : writeShared(most);
    if (n > 0) {
      sent_ += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Interrupted, it goes on from the loop: a write from the background
      // is interrupted by the stop it raises, every time it is tried again.
      break;
    } else {
      broken_ = true;
    }
  }
  if (!outputPending() || broken_) {
    pending_.clear();
    sent_ = 0;
  } else if (sent_ >= sentKept && sent_ * 2 >= pending_.size()) {
    pending_.erase(0, sent_);
    sent_ = 0;
  }
}

std::pair<std::uint64_t, std::uint64_t> Terminal::finishOutput(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (outputPending()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd room{sendingFd_, POLLOUT, 0};
    if (left.count() <= 0 || (poll(&room, 1, static_cast<int>(left.count())) == 0)) break;
    sendPending();
  }
  if (!outputPending()) return {queued_, queued_};
  const std::pair<std::uint64_t, std::uint64_t> dropped{sentThrough(), queued_};
  pending_.clear();
  sent_ = 0;
  tcflush(sendingFd_, TCOFLUSH);
  // CAN ends an escape sequence or a graphics string wherever it was cut.
  write("\x18");
  return dropped;
}

void Terminal::letGo() {
  pending_.clear();
  sent_ = 0;
  raw_ = false;
}

}  // namespace movirak
