// Stops, continues and ends of a run typed at an interactive shell with job
// control: the keys through the terminal's line discipline, the shell's own
// fg and kill, and signals sent to each program of the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "e2e/job_run.h"
#include "support/run_process.h"

namespace movirak {
namespace {

using testing::binDir;
using testing::dump;
using testing::EmulatedTerminal;
using testing::JobRun;

constexpr std::string_view ctrlC = "\x03", ctrlBackslash = "\x1c", ctrlZ = "\x1a";

bool waitsForAKey(EmulatedTerminal& s) { return testing::shows(s, "Press a key to go back."); }

enum class Target { picker, interpreter, player, pickerInItsMenu, playerAlone };

const char* nameOf(Target target) {
  static const char* const names[] = {"the picker", "the interpreter", "the player", "the picker in its menu",
                                      "the player alone"};
  return names[static_cast<int>(target)];
}

// Starts the run the target belongs to; the target's process.
pid_t startFor(JobRun& job, Target target) {
  if (target == Target::playerAlone) {
    job.startPlayer();
    return job.player();
  }
  job.startPicker();
  if (target == Target::pickerInItsMenu) return job.picker();
  job.playFirst();
  return target == Target::picker ? job.picker() : target == Target::interpreter ? job.interpreter() : job.player();
}

void resumeAndEnd(JobRun& job, Target target) {
  if (target == Target::pickerInItsMenu) {
    ASSERT_NO_FATAL_FAILURE(job.fgToMenu());
    job.endWithEsc();
    return;
  }
  ASSERT_NO_FATAL_FAILURE(job.fgToPlaying());
  if (target != Target::playerAlone) {
    job.quitAndEnd();
    return;
  }
  job.shell().mark();
  job.pty().send("q");
  EXPECT_EQ(job.shell().status(), 0);
  job.expectNothingLeft();
}

// Ctrl-Z typed anywhere stops the whole run with the terminal handed back,
// and fg has it go on where it was.
TEST(JobControl, CtrlZStopsTheRunWhereverItIsAndFgGoesOn) {
  for (const Target target : {Target::pickerInItsMenu, Target::picker, Target::playerAlone}) {
    SCOPED_TRACE(nameOf(target));
    JobRun job;
    ASSERT_NO_FATAL_FAILURE(startFor(job, target));
    job.shell().mark();
    job.pty().send(ctrlZ);
    ASSERT_NO_FATAL_FAILURE(job.expectStopped(SIGTSTP));
    ASSERT_NO_FATAL_FAILURE(resumeAndEnd(job, target));
    if (target == Target::playerAlone) job.expectHandedBack();
  }
  {
    SCOPED_TRACE("a problem waiting for a key");
    JobRun job;
    job.session.animations.write("BAD.FLI", std::string(300, 'x'));
    ASSERT_NO_FATAL_FAILURE(job.startPicker());
    job.pty().send("\r");
    ASSERT_TRUE(job.pty().waitUntil(waitsForAKey)) << dump(job.screen());
    job.run = job.shell().jobProcesses();
    job.shell().mark();
    job.pty().send(ctrlZ);
    ASSERT_NO_FATAL_FAILURE(job.expectStopped(SIGTSTP));
    ASSERT_NO_FATAL_FAILURE(job.fg());
    ASSERT_TRUE(job.shell().says("Press a key to go back.")) << "the message again: " << dump(job.screen());
    ASSERT_TRUE(testing::freshMenuAfter(job.pty(), "x")) << dump(job.screen());
    job.endWithEsc();
  }
  {
    SCOPED_TRACE("the listing");
    // A COMSPEC that waits for a line before its listing holds the picker there.
    JobRun job;
    const std::string comspec = job.session.recordingComspec(true);
    job.shell().run("COMSPEC='" + comspec + "' '" + binDir + "/movirak'");
    ASSERT_TRUE(job.pty().waitUntil([&](EmulatedTerminal&) {
      job.run = job.shell().jobProcesses();
      return job.run.size() == 2 && testing::processState(job.run.back()) == 'S';
    }));
    job.pty().send(ctrlZ);
    ASSERT_NO_FATAL_FAILURE(job.expectStopped(SIGTSTP));
    ASSERT_NO_FATAL_FAILURE(job.fg());
    job.pty().send("\r");
    job.endWithEsc();
  }
}

// Ctrl-C and Ctrl-\ end the player by their signals, so that the shell says
// so and a loop over files stops; under the picker they end the animation
// and the menu comes back, and in the menu they are keys it ignores.
TEST(JobControl, InterruptKeysEndThePlayerAndAreKeysInTheMenu) {
  for (const auto& [key, signal] : {std::pair{ctrlC, SIGINT}, std::pair{ctrlBackslash, SIGQUIT}}) {
    SCOPED_TRACE(strsignal(signal));
    JobRun job;
    // bash stops a loop whose program SIGINT ended, and goes on after any other signal.
    const std::string player = "'" + binDir + "/quickfli' CYCLE.FLI";
    job.shell().run(signal == SIGINT ? "for f in 1 2; do " + player + "; done; echo 'the loop went on'" : player);
    ASSERT_TRUE(job.pty().waitUntil(testing::drawing)) << dump(job.screen());
    job.run = job.shell().jobProcesses();
    job.pty().send(key);
    ASSERT_NO_FATAL_FAILURE(job.expectEndedBy(signal));
    EXPECT_EQ(job.shell().said().find("the loop went on"), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(job.startPicker());
    ASSERT_NO_FATAL_FAILURE(job.playFirst());
    ASSERT_TRUE(testing::freshMenuAfter(job.pty(), std::string(key))) << dump(job.screen());
    job.pty().send(key);
    job.endWithEsc();
  }
}

// A terminal stop sent by a process to any program of a run stops the whole
// run by that signal, the terminal handed back; fg has it go on.
TEST(JobControl, ATerminalStopSentToAnyOfThemStopsTheRun) {
  for (const int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    for (const Target target : {Target::playerAlone, Target::pickerInItsMenu, Target::picker, Target::interpreter,
                                Target::player}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + " to " + nameOf(target));
      JobRun job;
      pid_t pid = 0;
      ASSERT_NO_FATAL_FAILURE(pid = startFor(job, target));
      job.shell().mark();
      ASSERT_EQ(kill(pid, signal), 0);
      ASSERT_NO_FATAL_FAILURE(job.expectStopped(signal));
      ASSERT_NO_FATAL_FAILURE(resumeAndEnd(job, target));
    }
  }
}

// A stopped run ends on an ending signal from the shell's kill, without fg
// (bash sends SIGTERM or the signal named, then SIGCONT), leaving nothing.
TEST(JobControl, AStoppedRunEndsOnKillWithoutFg) {
  for (const std::string kill : {"kill %1", "kill -HUP %1"}) {
    for (const Target target : {Target::pickerInItsMenu, Target::picker, Target::playerAlone}) {
      SCOPED_TRACE(kill + " with " + nameOf(target));
      JobRun job;
      ASSERT_NO_FATAL_FAILURE(startFor(job, target));
      job.shell().mark();
      job.pty().send(ctrlZ);
      ASSERT_NO_FATAL_FAILURE(job.expectStopped(SIGTSTP));
      job.shell().run(kill);
      // A prompt, at which the shell collects the job at the latest.
      job.shell().type("\r");
      job.expectNothingLeft();
      job.expectHandedBack();
    }
  }
}

// SIGSTOP is one process's own, which nobody follows; an ending signal to
// the picker then still ends the run: a signal passed on to a stopped
// command is followed by SIGCONT.
TEST(JobControl, AnEndingSignalEndsARunWhoseCommandIsStoppedOnItsOwn) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    for (const Target stopped : {Target::interpreter, Target::player}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + " with " + nameOf(stopped) + " stopped");
      JobRun job;
      ASSERT_NO_FATAL_FAILURE(startFor(job, stopped));
      const pid_t pid = stopped == Target::interpreter ? job.interpreter() : job.player();
      ASSERT_EQ(kill(pid, SIGSTOP), 0);
      ASSERT_TRUE(job.pty().waitUntil([&](EmulatedTerminal&) { return testing::processState(pid) == 'T'; }));
      job.shell().mark();
      ASSERT_EQ(kill(job.picker(), signal), 0);
      job.expectEndedBy(signal);
    }
  }
}

// A stop sent to one process is that process's: once it is continued, the
// job goes on as before, the player drawing and the menu back after it.
TEST(JobControl, AStopAndItsContinueLeaveTheJobAsItWas) {
  for (const Target target : {Target::player, Target::interpreter}) {
    SCOPED_TRACE(nameOf(target));
    JobRun job;
    pid_t pid = 0;
    ASSERT_NO_FATAL_FAILURE(pid = startFor(job, target));
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    ASSERT_TRUE(job.pty().waitUntil([&](EmulatedTerminal&) { return testing::processState(pid) == 'T'; }));
    job.pty().takeOutput();
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    // Drawing goes on: new frames arrive.
    std::string after;
    ASSERT_TRUE(job.pty().waitUntil([&](EmulatedTerminal&) {
      after += job.pty().takeOutput();
      return after.find("\x1b[?2026l") != std::string::npos;
    }));
    EXPECT_TRUE(testing::drawing(job.screen()));
    job.quitAndEnd();
  }
}

// A SIGSTOP of the picker in its menu gives it no time to hand the terminal
// back, and the shell takes it with the menu's modes still on; continued,
// the picker finds the terminal the shell's and stops again, and after fg
// its modes are undone before they are made again: the keyboard mode is
// pushed as often as popped when it ends.
// The picker in its menu, its question answered first (the shell would
// read a late answer as a command), stopped by SIGSTOP.
void sigstopThePickerInItsMenu(JobRun& job) {
  ASSERT_NO_FATAL_FAILURE(job.startPicker());
  ASSERT_TRUE(job.shell().says("\x1b[>1u"));
  job.shell().mark();
  ASSERT_EQ(kill(job.picker(), SIGSTOP), 0);
  ASSERT_EQ(job.shell().status(), 128 + SIGSTOP);
}

TEST(JobControl, ASigstopOfThePickerLeavesItsModesBalanced) {
  JobRun job;
  ASSERT_NO_FATAL_FAILURE(sigstopThePickerInItsMenu(job));
  ASSERT_EQ(kill(job.picker(), SIGCONT), 0);
  ASSERT_TRUE(job.pty().waitUntil([&](EmulatedTerminal&) {
    return testing::processState(job.picker()) == 'T' && job.pty().foregroundGroup() == job.pty().pid();
  }));
  ASSERT_NO_FATAL_FAILURE(job.fgToMenu());
  job.endWithEsc();
}

// Ended in the background after such a SIGSTOP, the picker leaves the
// shell's settings as they are but undoes the modes it left on.
TEST(JobControl, ASigstoppedPickerEndedInTheBackgroundUndoesItsModes) {
  JobRun job;
  ASSERT_NO_FATAL_FAILURE(sigstopThePickerInItsMenu(job));
  ASSERT_EQ(kill(job.picker(), SIGTERM), 0);
  ASSERT_EQ(kill(job.picker(), SIGCONT), 0);
  job.shell().type("\r");
  job.expectNothingLeft();
  job.expectHandedBack();
}

// A player that ends while the run is stopped (its SIGTERM and a SIGCONT
// sent to it alone) is collected once fg continues the interpreter, whose
// own stop took the news of the end: the menu comes back.
TEST(JobControl, APlayerThatEndsWhileTheRunIsStoppedIsCollectedAfterFg) {
  JobRun job;
  ASSERT_NO_FATAL_FAILURE(job.startPicker());
  ASSERT_NO_FATAL_FAILURE(job.playFirst());
  job.shell().mark();
  job.pty().send(ctrlZ);
  ASSERT_NO_FATAL_FAILURE(job.expectStopped(SIGTSTP));
  ASSERT_EQ(kill(job.player(), SIGTERM), 0);
  ASSERT_EQ(kill(job.player(), SIGCONT), 0);
  ASSERT_TRUE(job.pty().waitUntil([&](EmulatedTerminal&) { return testing::processEnded(job.player()); }));
  ASSERT_NO_FATAL_FAILURE(job.fgToMenu());
  job.run.resize(1);
  job.endWithEsc();
}

// The picker continued on its own while the run is stopped finds the
// terminal the shell's and stops again, as on output from the background;
// fg then continues the whole run.
TEST(JobControl, AContinueOfThePickerAloneLeavesTheRunForFg) {
  for (const Target target : {Target::picker, Target::pickerInItsMenu}) {
    SCOPED_TRACE(nameOf(target));
    JobRun job;
    // The shell says at once what becomes of a job.
    job.shell().run("set -b");
    ASSERT_TRUE(job.shell().status().has_value());
    ASSERT_NO_FATAL_FAILURE(startFor(job, target));
    job.shell().mark();
    job.pty().send(ctrlZ);
    ASSERT_NO_FATAL_FAILURE(job.expectStopped(SIGTSTP));
    job.shell().mark();
    ASSERT_EQ(kill(job.picker(), SIGCONT), 0);
    ASSERT_TRUE(job.shell().says("Stopped")) << dump(job.screen());
    EXPECT_EQ(testing::processState(job.picker()), 'T');
    ASSERT_NO_FATAL_FAILURE(resumeAndEnd(job, target));
  }
}

// A program that runs alone, stopped: fg, then q once it plays again (the
// old picture stands on the screen until its modes are made again) or Esc
// at the menu; it ends and leaves the terminal as it was.
void fgAndEndAlone(JobRun& job, bool player) {
  if (!player) {
    ASSERT_NO_FATAL_FAILURE(job.fgToMenu());
    job.endWithEsc();
    return;
  }
  ASSERT_NO_FATAL_FAILURE(job.fgToPlaying());
  ASSERT_TRUE(job.shell().says("\x1b[?1049h")) << dump(job.screen());
  job.shell().mark();
  job.pty().send("q");
  EXPECT_EQ(job.shell().status(), 0);
  job.expectNothingLeft();
  job.expectHandedBack();
}

// The environment of a run whose programs stop on the cue named (see
// support/stop_before_exec.cpp).
std::map<std::string, std::string> stoppingOnCue(const std::string& cue, const std::string& value) {
  std::map<std::string, std::string> environment = {{"LD_PRELOAD", MOVIRAK_STOP_BEFORE_EXEC}, {cue, value}};
  // The sanitizers' runtime wants to be loaded first, and is not here.
  if (MOVIRAK_SANITIZED) environment["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  return environment;
}

// Started in the background, each program stops at its first touch of the
// terminal, before it sets or draws anything there: the kernel's refusal is
// the one look at who has the terminal that the shell cannot overtake
// (found by the explorer, where the shell took the terminal back between a
// continued picker's look and its settings). fg then takes it over.
TEST(JobControl, StartedInTheBackgroundAProgramTouchesNothingBeforeFg) {
  for (const bool player : {false, true}) {
    SCOPED_TRACE(player ? "the player" : "the picker");
    JobRun job;
    job.shell().run("set -b");
    ASSERT_TRUE(job.shell().status().has_value());
    job.shell().run("'" + binDir + (player ? "/quickfli' CYCLE.FLI &" : "/movirak' &"));
    ASSERT_TRUE(job.shell().says("Stopped")) << dump(job.screen());
    job.run = job.shell().jobProcesses();
    ASSERT_EQ(job.run.size(), 1u);
    EXPECT_EQ(job.shell().said().find('\x1b'), std::string::npos) << "drawn from the background";
    job.expectHandedBack();
    fgAndEndAlone(job, player);
  }
}

// Ctrl-Z typed as the picker starts a command, just before the command's
// exec, stops the command there: the picker does not wait inside the start
// for an exec that cannot come, but stops the run as at any stop of its
// command (found by the explorer, where the picker waited for ever). fg then
// has the command start: the listing, then the animation.
TEST(JobControl, AStopJustBeforeACommandsExecStopsTheRunForFg) {
  JobRun job(stoppingOnCue("MOVIRAK_TEST_STOP_BEFORE_EXEC", "/movirak-command"));
  job.shell().run("'" + binDir + "/movirak'");
  ASSERT_TRUE(job.pty().waitUntil([&](EmulatedTerminal&) { return job.shell().jobProcesses().size() == 2; }));
  job.run = job.shell().jobProcesses();
  ASSERT_NO_FATAL_FAILURE(job.expectStopped(SIGTSTP));
  ASSERT_NO_FATAL_FAILURE(job.fgToMenu());
  job.run.resize(1);
  job.shell().mark();
  job.pty().send("\r");
  ASSERT_TRUE(job.pty().waitUntil([&](EmulatedTerminal&) { return job.shell().jobProcesses().size() == 2; }));
  job.run = job.shell().jobProcesses();
  ASSERT_NO_FATAL_FAILURE(job.expectStopped(SIGTSTP));
  ASSERT_NO_FATAL_FAILURE(job.fgToPlaying());
  job.run = job.shell().jobProcesses();
  ASSERT_EQ(job.run.size(), 3u) << "the picker, the interpreter and the player";
  job.quitAndEnd();
}

// A program left running in the background with nothing to tell it so (a
// continue that came just before the shell took the terminal for the stop
// it saw first, found by the explorer; here a process of the shell's takes
// the terminal on cue) finds out within a moment and stops, as a continue
// in the background stops it; fg then brings it back.
TEST(JobControl, AProgramLeftInTheBackgroundUnawareStopsOfItself) {
  for (const bool player : {false, true}) {
    SCOPED_TRACE(player ? "the player" : "the picker");
    JobRun job;
    const std::string cue = job.session.tools.file("cue");
    ASSERT_EQ(mkfifo(cue.c_str(), 0600), 0);
    const std::string program = player ? "quickfli" : "movirak";
    job.shell().run("{ read < '" + cue + "'; '" + binDir + "/give-terminal' $$; } & '" + binDir + "/" + program + "'" +
                    (player ? " CYCLE.FLI" : ""));
    ASSERT_TRUE(job.pty().waitUntil(player ? testing::drawing : testing::menuShown)) << dump(job.screen());
    for (const pid_t pid : job.shell().jobProcesses()) {
      if (testing::processName(pid) == program) job.run = {pid};
    }
    ASSERT_EQ(job.run.size(), 1u);
    job.shell().mark();
    std::ofstream(cue) << "now\n";
    // Stopped with the shell's settings; its modes, which it learns too late
    // to undo before the shell's prompt, are undone before they are made again.
    const auto status = job.shell().status();
    ASSERT_TRUE(status.has_value()) << dump(job.screen());
    EXPECT_EQ(*status, 128 + SIGTTOU);
    EXPECT_TRUE(job.pty().waitUntil([&](EmulatedTerminal&) { return testing::processState(job.run[0]) == 'T'; }));
    job.expectHandedBack(false);
    fgAndEndAlone(job, player);
  }
}

// A SIGSTOP just as the picker starts its command (Enter pressed), and a
// continue that comes once the shell has taken the terminal: the command is
// started in the background and stopped with the run, taking no terminal
// from the shell; fg then gives the command the terminal and it plays
// (found by the explorer, where the run was left stopped in a foreground
// the shell did not know, or stopped again at every fg).
TEST(JobControl, ARunStoppedAsItStartsACommandPlaysAfterFg) {
  JobRun job(stoppingOnCue("MOVIRAK_TEST_STOP_BEFORE_FORK", "2"));
  ASSERT_NO_FATAL_FAILURE(job.startPicker());
  job.shell().mark();
  job.pty().send("\r");
  const auto stopped = job.shell().status();
  ASSERT_TRUE(stopped.has_value()) << dump(job.screen());
  EXPECT_EQ(*stopped, 128 + SIGSTOP);
  job.shell().mark();
  ASSERT_EQ(kill(job.picker(), SIGCONT), 0);
  // Stopped again, its command with it, as the terminal is the shell's.
  ASSERT_TRUE(job.pty().waitUntil([&](EmulatedTerminal&) {
    const auto all = job.shell().jobProcesses();
    return all.size() >= 2 && std::ranges::all_of(all, [](pid_t pid) { return testing::processState(pid) == 'T'; });
  })) << [&] {
    std::string states;
    for (const pid_t pid : job.shell().jobProcesses()) states += testing::processName(pid) + " " + testing::processState(pid) + "; ";
    return states;
  }() << ::testing::PrintToString(job.shell().said());
  ASSERT_NO_FATAL_FAILURE(job.fgToPlaying());
  job.run = job.shell().jobProcesses();
  job.quitAndEnd();
}

// A COMSPEC that ignores stops and does not exec is halted once the picker's
// wait for it is up; a SIGTERM during that wait ends the run, and the stopped
// player, continued to end, draws nothing over the shell.
TEST(JobControl, ACommandThatIgnoresStopsIsHaltedAndEndsWithTheRun) {
  for (const bool terminated : {false, true}) {
    SCOPED_TRACE(terminated ? "then SIGTERM" : "then fg");
    JobRun job;
    const std::string comspec = job.session.script("comspec", "trap '' TSTP\n'" + binDir + "/movirak-command' \"$@\"\n");
    // Its halt is what is tested, not the wait before it: a short one.
    job.shell().run("MOVIRAK_STOP_WAIT=100 COMSPEC='" + comspec + "' '" + binDir + "/movirak'");
    ASSERT_TRUE(job.pty().waitUntil(testing::menuShown)) << dump(job.screen());
    ASSERT_NO_FATAL_FAILURE(job.playFirst(4));  // the script besides
    job.shell().mark();
    ASSERT_EQ(kill(job.picker(), SIGTSTP), 0);
    if (terminated) {
      ASSERT_EQ(kill(job.picker(), SIGTERM), 0);
      job.expectEndedBy(SIGTERM);
      const std::size_t ended = job.shell().outputSize();
      job.shell().run("echo the shell's own");
      ASSERT_TRUE(job.shell().says("the shell's own"));
      EXPECT_EQ(job.shell().outputFrom(ended).find("\x1b[?1049h"), std::string::npos) << "a frame over the shell";
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(job.expectStopped(SIGTSTP));
    ASSERT_NO_FATAL_FAILURE(job.fgToPlaying());
    job.quitAndEnd();
  }
}

// Asked to stop, the picker passes the stop on and waits for its command
// to stop before it stops itself: a COMSPEC that takes its time over a stop
// (a trap that waits for a file the test makes) stops by itself and goes on
// after fg, never halted midway. The wait is made long enough to be sure of.
TEST(JobControl, TheStopWaitsForACommandThatTakesItsTime) {
  JobRun job;
  const std::string asked = job.session.tools.file("asked"), go = job.session.tools.file("go");
  // The interpreter in the background of a shell without job control, its
  // input the terminal, so that the trap runs while the shell waits.
  const std::string comspec =
      job.session.script("comspec",
             "trap \"touch '" + asked + "'; while [ ! -e '" + go + "' ]; do sleep 0.01; done; trap - TSTP; kill -TSTP \\$\\$\" TSTP\n"
             "'" + binDir + "/movirak-command' \"$@\" 0<&0 &\nchild=$!\n"
             "while kill -0 $child 2>/dev/null; do wait $child; done\n");
  job.shell().run("MOVIRAK_STOP_WAIT=60000 COMSPEC='" + comspec + "' '" + binDir + "/movirak'");
  ASSERT_TRUE(job.pty().waitUntil(testing::menuShown)) << dump(job.screen());
  ASSERT_NO_FATAL_FAILURE(job.playFirst(4));  // the script besides
  job.shell().mark();
  // A stop sent to the picker, which passes it on and waits for the command.
  ASSERT_EQ(kill(job.picker(), SIGTSTP), 0);
  ASSERT_TRUE(job.pty().waitUntil([&](EmulatedTerminal&) { return std::filesystem::exists(asked); }));
  std::ofstream(go).put('\n');
  ASSERT_NO_FATAL_FAILURE(job.expectStopped(SIGTSTP));
  // Halted midway, it would wait on after fg and stop the run again.
  ASSERT_NO_FATAL_FAILURE(job.fgToPlaying());
  job.quitAndEnd();
}

// Signals whose default ends a program end each one it reaches, the
// terminal put back; the picker, once its command has gone.
TEST(JobControl, EverySignalThatEndsAProgramEndsTheRunCleanly) {
  const struct {
    int signal;
    Target target;
  } rows[] = {
      {SIGPIPE, Target::picker},  {SIGIO, Target::picker},     {SIGPWR, Target::picker},
      {SIGINT, Target::picker},   {SIGQUIT, Target::picker},   {SIGRTMIN, Target::picker},
      {SIGTRAP, Target::picker},  {SIGSYS, Target::picker},    {SIGTERM, Target::playerAlone},
      {SIGHUP, Target::playerAlone},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(strsignal(row.signal)) + " to " + nameOf(row.target));
    JobRun job;
    pid_t pid = 0;
    ASSERT_NO_FATAL_FAILURE(pid = startFor(job, row.target));
    job.shell().mark();
    ASSERT_EQ(kill(pid, row.signal), 0);
    job.expectEndedBy(row.signal);
  }
}

// A player killed outright leaves its alternate screen on; the picker, told
// to end at the same moment, still puts the terminal right for the shell.
TEST(JobControl, APickerEndedWithItsCommandPutsTheCommandsModesRight) {
  JobRun job;
  ASSERT_NO_FATAL_FAILURE(job.startPicker());
  ASSERT_NO_FATAL_FAILURE(job.playFirst());
  job.shell().mark();
  ASSERT_EQ(kill(job.player(), SIGKILL), 0);
  ASSERT_EQ(kill(job.picker(), SIGTERM), 0);
  job.expectEndedBy(SIGTERM);
}

// What a command starts ends with it, however it hides (a background job
// of a subshell, a process that ignores SIGTERM), and the interpreter
// killed outright takes its player along; what the run did not start,
// such as a background job of whatever started the picker, is left alone.
TEST(JobControl, WhatACommandStartedEndsWithItAndNothingElse) {
  JobRun job;
  const std::string started = job.session.tools.file("started");
  const std::string comspec = job.session.script("comspec",
                                     "( trap '' TERM; while :; do sleep 1; done ) &\n"
                                     "echo $! >> '" + started + "'\n"
                                     "exec '" + binDir + "/movirak-command' \"$@\"\n");
  const std::string outsider = job.session.tools.file("outsider");
  job.shell().run("COMSPEC='" + comspec + "' sh -c 'sleep 60 & echo $! > " + outsider + "; exec \"$0\"' '" +
                  binDir + "/movirak'");
  ASSERT_TRUE(job.pty().waitUntil(testing::menuShown)) << dump(job.screen());
  const auto startedPids = [&] {
    std::vector<pid_t> pids;
    std::ifstream in(started);
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    return pids;
  };
  ASSERT_EQ(startedPids().size(), 1u) << "the listing's";
  EXPECT_TRUE(testing::processEnded(startedPids().front())) << "the listing's background job is left";
  pid_t launchersJob = 0;
  std::ifstream(outsider) >> launchersJob;
  EXPECT_FALSE(testing::processEnded(launchersJob)) << "the launcher's own background job was ended";

  ASSERT_NO_FATAL_FAILURE(job.playFirst(6));  // the background job and its sleep, the launcher's job besides
  ASSERT_EQ(kill(job.interpreter(), SIGKILL), 0);
  ASSERT_TRUE(job.pty().waitUntil(testing::menuShown)) << dump(job.screen());
  for (const pid_t pid : startedPids()) EXPECT_TRUE(testing::processEnded(pid)) << "a background job is left";
  EXPECT_TRUE(testing::processEnded(job.player()));
  kill(launchersJob, SIGKILL);
  job.run.resize(1);
  job.endWithEsc();
}

// While the message of a file cut short waits for a key under the picker,
// signals still end or stop it, and a key after fg brings the menu back.
TEST(JobControl, TheMessageOfAFileCutShortHeedsSignals) {
  const struct {
    const char* what;
    Target target;
    int signal;
  } rows[] = {
      {"SIGTERM to the picker", Target::picker, SIGTERM},
      {"SIGTERM to the player", Target::player, SIGTERM},
      {"SIGHUP to the picker's group", Target::pickerInItsMenu, SIGHUP},
      {"Ctrl-Z", Target::player, SIGTSTP},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    JobRun job;
    ASSERT_NO_FATAL_FAILURE(job.startPicker());
    ASSERT_NO_FATAL_FAILURE(job.playFirst());
    std::filesystem::resize_file(job.session.animations.path() / "CYCLE.FLI", 1000);
    ASSERT_TRUE(job.pty().waitUntil([](EmulatedTerminal& s) {
      return testing::shows(s, "the file was cut short while playing") && waitsForAKey(s);
    })) << dump(job.screen());
    job.shell().mark();
    if (row.signal == SIGTSTP) {
      job.pty().send(ctrlZ);
      ASSERT_NO_FATAL_FAILURE(job.expectStopped(SIGTSTP));
      ASSERT_NO_FATAL_FAILURE(job.fg());
      ASSERT_TRUE(testing::freshMenuAfter(job.pty(), "x")) << dump(job.screen());
      job.endWithEsc();
    } else if (row.target == Target::player) {
      ASSERT_EQ(kill(job.player(), row.signal), 0);
      ASSERT_TRUE(job.pty().waitUntil(testing::menuShown)) << dump(job.screen());
      job.endWithEsc();
    } else {
      ASSERT_EQ(kill(row.target == Target::picker ? job.picker() : -job.picker(), row.signal), 0);
      job.expectEndedBy(row.signal);
    }
  }
}

// Hundreds of stops, resizes and continues in a row leave the run
// answering: stopped with the terminal the shell's (continued in the
// background, it stops again), or playing in the foreground; fg and q then
// end it.
TEST(JobControl, ASignalStormLeavesTheRunAnswering) {
  for (const Target target : {Target::playerAlone, Target::player}) {
    SCOPED_TRACE(nameOf(target));
    JobRun job;
    pid_t pid = 0;
    ASSERT_NO_FATAL_FAILURE(pid = startFor(job, target));
    for (int i = 0; i < 200; ++i) {
      for (const int signal : {SIGTSTP, SIGWINCH, SIGCONT}) kill(pid, signal);
      // The terminal keeps reading: one that stalls is another test's.
      job.pty().readAvailable();
    }
    // A stop the storm left may still come late: whenever the shell has
    // the run back, fg; whenever it plays, q; until q is answered.
    const pid_t shell = job.pty().pid();
    bool answered = false;
    for (int round = 0; round < 5 && !answered; ++round) {
      std::string frames;
      bool stopped = false;
      ASSERT_TRUE(job.pty().waitUntil([&](EmulatedTerminal&) {
        frames += job.pty().takeOutput();
        stopped = job.pty().foregroundGroup() == shell &&
                  std::all_of(job.run.begin(), job.run.end(), [](pid_t p) { return testing::processState(p) == 'T'; });
        const bool playing =
            job.pty().foregroundGroup() != shell &&
            std::none_of(job.run.begin(), job.run.end(), [](pid_t p) { return testing::processState(p) == 'T'; }) &&
            frames.find("\x1b[?2026l") != std::string::npos;
        if (!playing) frames.clear();
        return stopped || playing;
      })) << "the foreground " << job.pty().foregroundGroup() << ", the player " << testing::processState(pid) << "\n"
          << dump(job.screen());
      if (stopped) {
        ASSERT_NO_FATAL_FAILURE(job.fg());
        continue;
      }
      job.shell().mark();
      job.pty().send("q");
      if (target == Target::player) {
        answered = job.pty().waitUntil([&](EmulatedTerminal& s) {
          return testing::menuShown(s) || job.pty().foregroundGroup() == shell;
        }) && testing::menuShown(job.screen());
      } else {
        answered = job.shell().status() == 0;
      }
    }
    ASSERT_TRUE(answered) << dump(job.screen());
    if (target == Target::player) {
      job.endWithEsc();
      continue;
    }
    job.expectNothingLeft();
    job.expectHandedBack();
  }
}

}  // namespace
}  // namespace movirak

namespace movirak {
namespace {

// The frame numbers and rates of the status lines in output, in order.
std::vector<std::pair<int, std::string>> statusLines(const std::string& output) {
  std::vector<std::pair<int, std::string>> lines;
  static const std::regex status("frame ([0-9]+)/[0-9]+  ([0-9.]+) fps");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), status); it != std::sregex_iterator(); ++it) {
    lines.emplace_back(std::stoi((*it)[1]), (*it)[2]);
  }
  return lines;
}

// After a stop the frame it showed stands its time again and the drawn rate
// starts afresh: what the stop took is not made up by dropping frames, and
// no rate counts it.
TEST(JobControl, AfterAStopTheFrameStandsItsTimeAgainAndTheRateStartsAfresh) {
  testing::JobRun job;
  // At a quarter of its speed, 4/70 s a frame becomes 16/70 s: time enough
  // for the player to draw every frame even under the sanitizers.
  ASSERT_NO_FATAL_FAILURE(job.startPlayer("--status --speed 0.25 CYCLE.FLI"));
  ASSERT_TRUE(job.pty().waitUntil([&](testing::EmulatedTerminal&) {
    return statusLines(job.shell().said()).size() >= 4;
  }));
  job.pty().send(ctrlZ);
  ASSERT_NO_FATAL_FAILURE(job.expectStopped(SIGTSTP));
  const auto before = statusLines(job.shell().outputFrom(0));
  ASSERT_FALSE(before.empty());
  const int stoppedAt = before.back().first;
  // The stop lasts as long as several frames stand.
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  job.shell().mark();
  ASSERT_NO_FATAL_FAILURE(job.fgToPlaying());
  ASSERT_TRUE(job.pty().waitUntil([&](testing::EmulatedTerminal&) { return statusLines(job.shell().said()).size() >= 3; }));
  const auto after = statusLines(job.shell().said());
  // The frame the stop came at (shown, or due as it came) is drawn again...
  EXPECT_TRUE(after[0].first == stoppedAt || after[0].first == stoppedAt % 36 + 1) << after[0].first << " " << stoppedAt;
  // ...and stands its time: no frame is dropped to catch up.
  EXPECT_EQ(after[1].first, after[0].first % 36 + 1);
  EXPECT_EQ(after[0].second, "4.4") << "the rate starts afresh, at the file's own";
  job.pty().send("q");
  ASSERT_EQ(job.shell().status(), 0);
}

}  // namespace
}  // namespace movirak
