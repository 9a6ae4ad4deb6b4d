#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace movirak::testing {

// A pseudo-terminal of 25 x 80 whose slave side a test hands to the code
// under test and whose master side it types into and reads from.
struct PtyPair {
  int master = -1, slave = -1;
  PtyPair() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    openpty(&master, &slave, nullptr, nullptr, &size);
  }
  ~PtyPair() {
    close(master);
    close(slave);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  void type(std::string_view bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything written so far, waiting up to timeoutMs for each further piece.
  std::string drain(int timeoutMs = 0) const {
    std::string out;
    char buffer[4096];
    pollfd fd{master, POLLIN, 0};
    while (poll(&fd, 1, timeoutMs) > 0) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
  // No echo and no line editing; the signal keys are another matter.
  bool raw() const {
    termios mode{};
    tcgetattr(slave, &mode);
    return (mode.c_lflag & (ECHO | ICANON)) == 0;
  }
};

}  // namespace movirak::testing
