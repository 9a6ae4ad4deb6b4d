// What a program does about the command it waits for, event by event.
#include "base/command_wait.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace movirak {
namespace {

using Step = CommandWait::Step;
using Actions = CommandWait::Actions;
using Clock = CommandWait::Clock;

constexpr std::chrono::milliseconds bound{1000};
const Clock::time_point start{};

TEST(CommandWait, ATerminalStopOfTheCommandStopsThisProgramAndFgGoesOn) {
  for (const int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    CommandWait wait(bound, bound);
    EXPECT_EQ(wait.commandStopped(signal), (Actions{{Step::takeTerminal}, {Step::stopSelf, signal}}));
    // Continued in the background, it stops again; in the foreground it goes on.
    EXPECT_EQ(wait.continued(false), (Actions{{Step::stopSelf, SIGTTOU}}));
    EXPECT_EQ(wait.continued(true), (Actions{{Step::giveTerminal}, {Step::signalCommand, SIGCONT}}));
    EXPECT_EQ(wait.deadline(), std::nullopt);
  }
}

TEST(CommandWait, ASigstopOfTheCommandIsItsOwn) {
  CommandWait wait(bound, bound);
  EXPECT_EQ(wait.commandStopped(SIGSTOP), Actions{});
  // A continue of this program has the whole job go on.
  EXPECT_EQ(wait.continued(true), (Actions{{Step::signalCommand, SIGCONT}}));
}

TEST(CommandWait, AStopSentHereGoesToTheCommandWhichIsHaltedOnceItsTimeIsUp) {
  CommandWait wait(bound, bound);
  EXPECT_EQ(wait.stopRequested(SIGTTIN, start), (Actions{{Step::signalCommand, SIGTTIN}}));
  EXPECT_EQ(wait.deadline(), start + bound);
  EXPECT_EQ(wait.stopRequested(SIGTSTP, start), Actions{}) << "one stop at a time";
  EXPECT_EQ(wait.timePassed(start + bound / 2), Actions{});
  EXPECT_EQ(wait.timePassed(start + bound),
            (Actions{{Step::signalCommand, SIGSTOP}, {Step::takeTerminal}, {Step::stopSelf, SIGTTIN}}));

  CommandWait obeyed(bound, bound);
  obeyed.stopRequested(SIGTSTP, start);
  // Whatever it stopped by, it stopped as asked.
  EXPECT_EQ(obeyed.commandStopped(SIGSTOP), (Actions{{Step::takeTerminal}, {Step::stopSelf, SIGTSTP}}));
  EXPECT_EQ(obeyed.timePassed(start + bound), Actions{});

  CommandWait calledOff(bound, bound);
  calledOff.stopRequested(SIGTSTP, start);
  EXPECT_EQ(calledOff.continued(true), (Actions{{Step::signalCommand, SIGCONT}}));
  EXPECT_EQ(calledOff.deadline(), std::nullopt);
}

TEST(CommandWait, AnEndingSignalGoesOnWithAContinueAndIsKilledOnceItsTimeIsUp) {
  for (const bool stoppedFirst : {false, true}) {
    CommandWait wait(bound, bound);
    if (stoppedFirst) wait.commandStopped(SIGTSTP);
    EXPECT_EQ(wait.endRequested(SIGTERM, start),
              (Actions{{Step::signalCommand, SIGTERM}, {Step::signalCommand, SIGCONT}}));
    EXPECT_EQ(wait.endingSignal(), SIGTERM);
    EXPECT_EQ(wait.endRequested(SIGHUP, start), Actions{}) << "the first one counts";
    // Without the terminal: the command ends where it stands.
    EXPECT_EQ(wait.continued(stoppedFirst), Actions{});
    EXPECT_EQ(wait.commandStopped(SIGTSTP), (Actions{{Step::signalCommand, SIGCONT}}));
    EXPECT_EQ(wait.timePassed(start + bound), (Actions{{Step::signalCommand, SIGKILL}}));
    EXPECT_EQ(wait.deadline(), std::nullopt);
  }
}

}  // namespace
}  // namespace movirak
