// The console session on a pseudo-terminal and on a pipe, driven from the test.
#include "console/console_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "console/run_end.h"
#include "support/emulated_terminal.h"
#include "support/pty_pair.h"

namespace movirak {
namespace {

using Clock = std::chrono::steady_clock;

using Pty = testing::PtyPair;

// readKey gives an empty string when no whole key is there yet, and a wait may end without
// completing one, so the two alternate. After 100 rounds an empty key is returned, which fails the
// caller's comparison.
KeyString nextKey(ConsoleSession& session) {
  for (int i = 0; i < 100; ++i) {
    KeyString key = session.readKey();
    if (!key.empty()) return key;
    session.awaitKey();
  }
  return {};
}

TEST(ConsoleSession, LoneEscWaitsForTheDelayAndSequencesStayWhole) {
  // Set before the session is made, so that the delay is in place whenever the session reads it.
  setenv("ESCDELAY", "200", 1);
  Pty pty;
  ConsoleSession session(pty.slave, pty.slave);
  pty.type("\x1b[A");
  EXPECT_EQ(nextKey(session), extendedKey(Scan::up));
  // Taken before the Esc is typed, so the measured time cannot fall short of the real wait. Only
  // the lower bound is checked, as a busy machine may take longer.
  const auto start = Clock::now();
  pty.type("\x1b");
  EXPECT_EQ(nextKey(session), "\x1b");
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200)) << "ESCDELAY is honoured";
  EXPECT_EQ(session.readKey(), "") << "readKey never waits";
  session.finish();
  unsetenv("ESCDELAY");
}

TEST(ConsoleSession, PresentShowsTheScreenAndFinishRestoresTheTerminal) {
  Pty pty;
  termios before{};
  tcgetattr(pty.slave, &before);
  {
    ConsoleSession session(pty.slave, pty.slave);
    termios raw{};
    tcgetattr(pty.slave, &raw);
    // With ISIG off, a typed Ctrl-C reaches the program as a byte and raises no signal.
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
    session.screen().setColour(14, 1, 1);
    session.screen().clearScreen();
    session.screen().printText("shown before the wait", Ending::none);
    session.present();
    // Typed beforehand so that the wait has a key to end on. The key must still be there for
    // readKey afterwards.
    pty.type("q");
    session.awaitKey();
    testing::EmulatedTerminal terminal(25, 80);
    // The output is replayed on an emulated screen, so the check is on what a user would see, not
    // on which escape sequences were used.
    terminal.feed(pty.drain());
    EXPECT_EQ(terminal.rowText(1).substr(0, 21), "shown before the wait");
    EXPECT_EQ(session.readKey(), "q");
  }
  // finish() was not called above: leaving the block, and so the destructor, must have put the
  // flags back.
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(ConsoleSession, PipedInputGivesOneByteAKeyAndEndsWhenItRunsOut) {
  Pty pty;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // On a terminal these three bytes are the Up key; from a pipe they are three keys.
  ASSERT_EQ(write(pipeFds[1], "\x1b[A", 3), 3);
  // Closed so that reading meets the end of the input after the third byte. While a writing end
  // stayed open, the fourth wait would find neither a key nor an end.
  close(pipeFds[1]);
  ConsoleSession session(pipeFds[0], pty.slave);
  EXPECT_EQ(nextKey(session), "\x1b");
  EXPECT_EQ(nextKey(session), "[");
  EXPECT_EQ(nextKey(session), "A");
  EXPECT_THROW(nextKey(session), InputExhausted);
  close(pipeFds[0]);
}

TEST(ConsoleSession, TerminationSignalEndsTheWait) {
  Pty pty;
  ConsoleSession session(pty.slave, pty.slave);
  // By default this would kill the test, so the session has to be catching it by now. The
  // exception comes out of the next read or wait, not out of raise.
  raise(SIGTERM);
  try {
    nextKey(session);
    ADD_FAILURE() << "the wait went on";
  } catch (const TerminationRequested& request) {
    EXPECT_EQ(request.signal, SIGTERM);
  }
}

// A SIGINT as the terminal raises it for a typed Ctrl-C: from the kernel,
// which only a process may claim of a signal to itself.
void typedInterrupt() {
  siginfo_t info{};
  info.si_signo = SIGINT;
  info.si_code = SI_KERNEL;
  // Aimed at the calling thread, so the signal is delivered before the call returns and takeBack
  // already finds it.
  ASSERT_EQ(syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), SIGINT, &info), 0);
}

// While a command has the terminal, a typed Ctrl-C is the command's; a
// SIGINT a process sends ends the picker once the command returns.
TEST(ConsoleSession, ATypedInterruptIsTheCommandsWhileItHasTheTerminal) {
  Pty pty;
  ConsoleSession session(pty.slave, pty.slave);
  EXPECT_TRUE(pty.raw());
  session.handOver();
  EXPECT_FALSE(pty.raw());
  typedInterrupt();
  session.takeBack();
  EXPECT_TRUE(pty.raw());
  session.handOver();
  // kill marks the signal as sent by a process, which is all that sets it apart from the typed one
  // above.
  ASSERT_EQ(kill(getpid(), SIGINT), 0);
  try {
    session.takeBack();
    ADD_FAILURE() << "the SIGINT sent was dropped";
  } catch (const TerminationRequested& request) {
    EXPECT_EQ(request.signal, SIGINT);
  }
  // Still needed after the exception, and it must leave the terminal out of raw mode.
  session.finish();
  EXPECT_FALSE(pty.raw());
}

}  // namespace
}  // namespace movirak
