// The terminal guard on a pseudo-terminal: every change undone in reverse,
// harmlessly twice, and by a crash signal with the same bytes.
#include "console/terminal_guard.h"

#include <gtest/gtest.h>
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
