// The console session on a pseudo-terminal and on a pipe, driven from the test.
#include "console/console_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "console/run_end.h"
#include "console/terminal_answers.h"
#include "console/terminal_session.h"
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
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON), 0u);
    session.screen().setColour(14, 1, 1);
    session.screen().clearScreen();
    session.screen().printText("shown before the wait", Ending::none);
    session.present();
    pty.type("q");
    session.awaitKey();
    testing::EmulatedTerminal terminal(25, 80);
    terminal.feed(pty.drain());
    EXPECT_EQ(terminal.rowText(1).substr(0, 21), "shown before the wait");
    EXPECT_EQ(session.readKey(), "q");
  }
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

// An answer still owed when the question's wait gave up may come split
// right after its Esc (a slow link): that Esc waits for the rest rather than
// be taken for the Esc key once the Esc delay has passed.
TEST(ConsoleSession, AnOwedAnswersLoneEscWaitsForTheRest) {
  setenv("ESCDELAY", "10", 1);
  Pty pty;
  TerminalSession session(pty.slave, pty.slave, Terminal::SignalKeys::suspendOnly);
  const TerminalSession::Asked asked = session.ask("\x1b[c", std::chrono::milliseconds(20), isLastAnswer);
  EXPECT_TRUE(asked.replies.empty());
  pty.type("\x1b");
  session.wait(Clock::now() + std::chrono::milliseconds(100));
  EXPECT_FALSE(session.hasKey()) << "the answer's Esc was taken for a key";
  pty.type("[?62;22c");
  session.wait(Clock::now() + std::chrono::milliseconds(50));
  EXPECT_FALSE(session.hasKey()) << "the rest of the answer was taken for keys";
  pty.type("q");
  session.wait(Clock::now() + std::chrono::seconds(1));
  ASSERT_TRUE(session.hasKey());
  EXPECT_EQ(session.takeKey(), "q");
  unsetenv("ESCDELAY");
}

// Once the terminal is handed back in the shell's line mode, an answer
// still owed is no longer waited for: a line typed meanwhile is the shell's,
// never read away (nor waited on, which in line mode blocks).
TEST(ConsoleSession, NoOwedAnswerIsWaitedForOnceTheTerminalIsHandedBack) {
  Pty pty;
  TerminalSession session(pty.slave, pty.slave, Terminal::SignalKeys::suspendOnly);
  session.ask("\x1b[c", std::chrono::milliseconds(20), isLastAnswer);
  session.guard().release();
  pty.type("ls\n");
  session.settleOwedAnswers();
  const int flags = fcntl(pty.slave, F_GETFL);
  fcntl(pty.slave, F_SETFL, flags | O_NONBLOCK);
  char line[16] = {};
  EXPECT_EQ(read(pty.slave, line, sizeof line), 3) << "the shell's line was read away";
  EXPECT_EQ(std::string(line, 3), "ls\n");
  fcntl(pty.slave, F_SETFL, flags);
}

// A SIGPIPE the kernel raises for a write of our own to a closed pipe is
// that write's error, not an ending; one another process sends ends the
// wait as any ending signal does.
TEST(ConsoleSession, OnlyASigpipeAnotherProcessSendsEndsTheWait) {
  Pty pty;
  ConsoleSession session(pty.slave, pty.slave);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  EXPECT_EQ(write(fds[1], "x", 1), -1);
  close(fds[1]);
  pty.type("q");
  EXPECT_EQ(nextKey(session), "q") << "our own write's SIGPIPE ended the wait";
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    kill(parent, SIGPIPE);
    _exit(0);
  }
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  try {
    nextKey(session);
    ADD_FAILURE() << "the wait went on";
  } catch (const TerminationRequested& request) {
    EXPECT_EQ(request.signal, SIGPIPE);
  }
}

// The menu keeps Ctrl-Z as the terminal's stop, so that the job can be
// stopped from the keyboard; Ctrl-C and Ctrl-\\ are characters, which an
// accidental press cannot end the menu with.
TEST(ConsoleSession, CtrlZStaysAStopAndCtrlCIsAKey) {
  Pty pty;
  ConsoleSession session(pty.slave, pty.slave);
  termios raw{};
  tcgetattr(pty.slave, &raw);
  EXPECT_NE(raw.c_lflag & ISIG, 0u);
  EXPECT_EQ(raw.c_cc[VSUSP], '\x1a');
  pty.type("\x03\x1c");
  EXPECT_EQ(nextKey(session), "\x03");
  EXPECT_EQ(nextKey(session), "\x1c");
  session.finish();
  EXPECT_FALSE(pty.raw());
}

}  // namespace
}  // namespace movirak
