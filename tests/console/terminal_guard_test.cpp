// The terminal guard on a pseudo-terminal: every change undone in reverse,
// harmlessly twice, and by a crash signal with the same bytes.
#include "console/terminal_guard.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "support/pty_pair.h"

namespace movirak {
namespace {

using Pty = testing::PtyPair;

TEST(TerminalGuard, UndoesInReverseSuspendsResumesAndReleasesOnce) {
  Pty pty;
  {
    TerminalGuard guard(pty.slave, pty.slave);
    guard.enterRawMode(Terminal::SignalKeys::suspendOnly);
    guard.setMode("<a>", "</a>");
    guard.setMode("<b>", "</b>");
    EXPECT_TRUE(pty.raw());
    EXPECT_EQ(pty.drain(100), "<a><b>");

    guard.suspend();
    EXPECT_FALSE(pty.raw());
    EXPECT_EQ(pty.drain(100), "</b></a>");
    guard.suspend();
    EXPECT_EQ(pty.drain(100), "") << "suspending twice is harmless";

    guard.resume();
    EXPECT_TRUE(pty.raw());
    EXPECT_EQ(pty.drain(100), "<a><b>");

    guard.release();
    EXPECT_FALSE(pty.raw());
    EXPECT_EQ(pty.drain(100), "</b></a>");
  }
  EXPECT_EQ(pty.drain(100), "") << "the destructor after release() undoes nothing again";
}

// Fills the terminal until it takes nothing more, as one that stopped
// reading; false when it cannot be written to. No test macro: a forked
// child calls it too.
bool fillUntilStalled(int slave) {
  const int filler = open(ttyname(slave), O_WRONLY | O_NONBLOCK | O_NOCTTY);
  if (filler < 0) return false;
  const std::string block(4096, '.');
  pollfd room{filler, POLLOUT, 0};
  do {
    while (write(filler, block.data(), block.size()) > 0) {
    }
  } while (poll(&room, 1, 50) > 0);
  close(filler);
  return true;
}

// On a terminal stalled from the start, a change whose enter never went out
// is not undone when the terminal is handed back: the terminal gets the
// undo only of what it was given.
TEST(TerminalGuard, AChangeThatNeverWentOutIsNotUndone) {
  Pty pty;
  ASSERT_TRUE(fillUntilStalled(pty.slave));
  TerminalGuard guard(pty.slave, pty.slave);
  guard.setMode("<a>", "</a>");
  guard.suspend();  // its wait for the stalled terminal ends, what it holds thrown away
  std::string after = pty.drain(100);
  after.erase(0, after.find_first_not_of('.'));
  EXPECT_EQ(after.find("<a>"), std::string::npos) << ::testing::PrintToString(after);
  EXPECT_EQ(after.find("</a>"), std::string::npos) << ::testing::PrintToString(after);
  guard.resume();
  EXPECT_EQ(pty.drain(100), "<a>");
  guard.release();
  EXPECT_EQ(pty.drain(100), "</a>");
}

// A mode whose enter still waits to go out when another group takes the
// terminal (a SIGSTOP, then a continue in the background) never reached
// it and owes no undo: undoing it would pop the kitty keyboard's stack once
// too often. Those that went out are undone before they are made again.
TEST(TerminalGuard, OnlyModesThatReachedTheTerminalAreOwedAnUndo) {
  Pty pty;
  int suspended[2], drained[2];
  ASSERT_EQ(pipe(suspended), 0);
  ASSERT_EQ(pipe(drained), 0);
  const pid_t leader = fork();
  if (leader == 0) {
    // A session whose terminal is the pty, its own group in the foreground.
    setsid();
    if (ioctl(pty.slave, TIOCSCTTY, 0) != 0) _exit(90);
    const pid_t worker = fork();
    if (worker == 0) {
      setpgid(0, 0);  // another group than the terminal's
      char byte = 0;
      {
        TerminalGuard guard(pty.slave, pty.slave);
        guard.setMode("<a>", "</a>");
        // The terminal reads nothing meanwhile: it takes no more.
        if (!fillUntilStalled(pty.slave)) _exit(93);
        guard.setMode("<k>", "</k>");
        guard.suspend();
        if (write(suspended[1], &byte, 1) != 1 || read(drained[0], &byte, 1) != 1) _exit(91);
        guard.resume();
        guard.release();
      }
      _exit(0);
    }
    int status = 0;
    waitpid(worker, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 92);
  }
  char byte = 0;
  ASSERT_EQ(read(suspended[0], &byte, 1), 1);
  const std::string before = pty.drain(100);
  EXPECT_EQ(before.substr(0, 3), "<a>");
  EXPECT_EQ(before.find('<', 1), std::string::npos) << "<k> never went out";
  ASSERT_EQ(write(drained[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(leader, &status, 0), leader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(pty.drain(100), "</a><a><k></k></a>");
  for (int fd : {suspended[0], suspended[1], drained[0], drained[1]}) close(fd);
}

TEST(TerminalGuard, CrashSignalWritesTheSameUndosAndRestoresTheMode) {
  Pty pty;
  termios before{};
  tcgetattr(pty.slave, &before);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TerminalGuard guard(pty.slave, pty.slave);
    guard.watchSignals();
    guard.enterRawMode(Terminal::SignalKeys::suspendOnly);
    guard.setMode("<a>", "</a>");
    guard.setMode("<b>", "</b>");
    std::raise(SIGABRT);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT) << "the process still ends by its signal";
  // CAN first, in case the crash cut a sequence short.
  EXPECT_EQ(pty.drain(100), "<a><b>\x18</b></a>");
  EXPECT_FALSE(pty.raw());
}

}  // namespace
}  // namespace movirak
