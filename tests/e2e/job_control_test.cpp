// Stops, continues and signals sent to each program of a run, or to the
// whole job, under a shell that stays, as a login shell does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "demo/animations.h"
#include "e2e/picker_session.h"
#include "fli/fli_encoder.h"
#include "support/run_process.h"

namespace movirak {
namespace {

using testing::EmulatedTerminal;
using testing::LaunchOptions;
using testing::PickerSession;
using testing::PtyProcess;

// The process's state letter, from the kernel's own account: T when stopped.
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return '?';
  return line.at(line.rfind(')') + 2);
}

std::string processName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// movirak under bash with job control, which says how each job ended
// ("[exit N]") and runs each line typed after that, as a login shell would.
class ShellRun {
 public:
  explicit ShellRun(const std::string& comspec = {}) {
    session.animations.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4));
    LaunchOptions options;
    options.program = "/bin/bash";
    options.arguments = {"--norc", "-m", "-c",
                         "\"$0\"; echo \"[exit $?]\"; while read -r line; do eval \"$line\"; echo \"[exit $?]\"; done",
                         testing::binDir + "/movirak"};
    options.workingDirectory = session.animations.path().string();
    if (!comspec.empty()) options.environment["COMSPEC"] = comspec;
    options.answersKittyKeyboard = true;
    options.onOutput = [this](std::string_view bytes) { output.append(bytes); };
    session.process = std::make_unique<PtyProcess>(options);
  }

  PtyProcess& p() { return *session.process; }

  // The menu, then Enter: the player draws, under the interpreter (and
  // whatever else the COMSPEC runs: processes in all, the picker first).
  void playFirst(std::size_t processes = 3) {
    ASSERT_TRUE(p().waitUntil(testing::menuShown)) << dump(p().screen());
    p().send("\r");
    ASSERT_TRUE(p().waitUntil(drawing)) << dump(p().screen());
    run = p().descendants();
    ASSERT_EQ(run.size(), processes) << "the picker, the interpreter, the player and what the COMSPEC runs";
  }

  // fg: the player draws again; q brings the menu back, Esc ends it, and
  // nothing of the run is left.
  void resumeAndEnd() {
    p().send("fg\r");
    ASSERT_TRUE(p().waitUntil(drawing)) << dump(p().screen());
    ASSERT_TRUE(session.freshMenuAfter("q")) << dump(p().screen());
    endWithEsc();
    expectNothingLeft();
  }

  pid_t picker() const { return run.at(0); }
  pid_t interpreter() const { return run.at(1); }
  pid_t player() const { return run.at(2); }

  bool shellSays(const std::string& text) {
    return p().waitUntil([&](EmulatedTerminal& s) { return testing::shows(s, text); });
  }
  bool waitForState(pid_t pid, char state) {
    return p().waitUntil([&](EmulatedTerminal&) { return processState(pid) == state; });
  }

  // The terminal as the shell needs it: cooked, the main screen, a visible
  // cursor, and the keyboard mode pushed as often as popped.
  void expectHandedBack() {
    EXPECT_NE(p().lineSettings().c_lflag & ICANON, 0u);
    EXPECT_NE(p().lineSettings().c_lflag & ECHO, 0u);
    EXPECT_FALSE(p().screen().altScreen());
    EXPECT_TRUE(p().screen().cursorVisible());
    EXPECT_EQ(occurrences(output, "\x1b[>1u"), occurrences(output, "\x1b[<u")) << "the keyboard mode is left pushed";
  }

  // Esc at the menu, and the shell says the picker ended well.
  void endWithEsc() {
    ASSERT_TRUE(p().waitUntil(testing::menuShown)) << dump(p().screen());
    p().send("\x1b[27u");
    ASSERT_TRUE(shellSays("[exit 0]")) << dump(p().screen());
  }

  void expectNothingLeft() {
    for (const pid_t pid : run) EXPECT_TRUE(testing::processEnded(pid)) << processName(pid) << " is left behind";
    const std::vector<pid_t> left = p().descendants();
    EXPECT_TRUE(left.empty()) << left.size() << " processes left, the first " << processName(left.front());
  }

  // A frame on the screen: the player has asked the terminal what it can
  // show and had its answers, which a stop must not leave to the shell.
  static bool drawing(EmulatedTerminal& s) { return testing::playerDrawing(s); }

  PickerSession session;
  std::vector<pid_t> run;
  std::string output;
};

enum class Target { picker, interpreter, player, group };

pid_t targetOf(ShellRun& shell, Target target) {
  switch (target) {
    case Target::picker:
      return shell.picker();
    case Target::interpreter:
      return shell.interpreter();
    case Target::player:
      return shell.player();
    case Target::group:
      return -shell.picker();
  }
  return 0;
}

const char* nameOf(Target target) {
  static const char* const names[] = {"the picker", "the interpreter", "the player", "the whole job"};
  return names[static_cast<int>(target)];
}

// A stop sent to one process is that process's: once it is continued, the
// job goes on as before, the player drawing and the menu back after it.
TEST(JobControl, AStopAndItsContinueLeaveTheJobAsItWas) {
  for (const Target target : {Target::player, Target::interpreter}) {
    SCOPED_TRACE(nameOf(target));
    ShellRun shell;
    ASSERT_NO_FATAL_FAILURE(shell.playFirst());
    const pid_t pid = targetOf(shell, target);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    ASSERT_TRUE(shell.waitForState(pid, 'T'));
    shell.p().takeOutput();
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    // Drawing goes on: new frames arrive; continued after a stop it did not
    // see coming, the player takes the terminal again first.
    std::string after;
    ASSERT_TRUE(shell.p().waitUntil([&](EmulatedTerminal&) {
      after += shell.p().takeOutput();
      const std::size_t retaken = target == Target::player ? after.find("\x1b[?1049h") : 0;
      return retaken != std::string::npos && after.find("\x1b[?2026l", retaken) != std::string::npos;
    }));
    EXPECT_TRUE(ShellRun::drawing(shell.p().screen()));
    ASSERT_TRUE(shell.session.freshMenuAfter("q")) << dump(shell.p().screen());
    shell.endWithEsc();
    shell.expectNothingLeft();
    shell.expectHandedBack();
  }
}

// A terminal stop sent to any one of the job's processes, or to all of
// them as Ctrl-Z does, stops the whole job with the terminal handed back;
// fg continues it, the player drawing again.
TEST(JobControl, ATerminalStopToAnyOfThemStopsTheWholeJob) {
  for (const Target target : {Target::player, Target::interpreter, Target::picker, Target::group}) {
    SCOPED_TRACE(nameOf(target));
    ShellRun shell;
    ASSERT_NO_FATAL_FAILURE(shell.playFirst());
    ASSERT_EQ(kill(targetOf(shell, target), SIGTSTP), 0);
    ASSERT_TRUE(shell.shellSays("[exit 148]")) << dump(shell.p().screen());
    for (const pid_t pid : shell.run) {
      EXPECT_TRUE(shell.waitForState(pid, 'T')) << processName(pid) << " is not stopped";
    }
    shell.expectHandedBack();
    ASSERT_NO_FATAL_FAILURE(shell.resumeAndEnd());
    shell.expectHandedBack();
  }
}

// A COMSPEC that ignores stops never stops: the picker waits for it only a
// while, then stops the job without it; a SIGTERM while it waits still ends
// the run, with what the COMSPEC left running.
TEST(JobControl, ACommandThatIgnoresStopsHoldsUpNeitherTheStopNorAnEnd) {
  for (const bool terminated : {false, true}) {
    SCOPED_TRACE(terminated ? "then SIGTERM" : "then fg");
    PickerSession tools;
    const std::string comspec = tools.tools.file("comspec");
    std::ofstream(comspec) << "#!/bin/sh\ntrap '' TSTP\n'" << testing::binDir << "/movirak-command' \"$@\"\n";
    std::filesystem::permissions(comspec, std::filesystem::perms::owner_all);
    ShellRun shell(comspec);
    ASSERT_NO_FATAL_FAILURE(shell.playFirst(4));  // the script besides
    ASSERT_EQ(kill(shell.picker(), SIGTSTP), 0);
    if (terminated) {
      ASSERT_EQ(kill(shell.picker(), SIGTERM), 0);
      ASSERT_TRUE(shell.shellSays("[exit 143]")) << dump(shell.p().screen());
      shell.expectNothingLeft();
      shell.expectHandedBack();
      continue;
    }
    ASSERT_TRUE(shell.shellSays("[exit 148]")) << dump(shell.p().screen());
    // The picker gave up on the script at its bound; the player, which
    // stopped on the stop passed to it, has handed the terminal back by now
    // on any machine, however loaded: waited for, not assumed.
    ASSERT_TRUE(shell.waitForState(shell.run.back(), 'T'));
    shell.expectHandedBack();
    ASSERT_NO_FATAL_FAILURE(shell.resumeAndEnd());
  }
}

// Signals whose default ends a program end each one it reaches, the
// terminal put back; the picker, once its command has gone.
TEST(JobControl, EverySignalThatEndsAProgramEndsTheRunCleanly) {
  const struct {
    int signal;
    Target target;
  } rows[] = {
      {SIGPIPE, Target::group},  {SIGPIPE, Target::picker},    {SIGIO, Target::picker},
      {SIGPWR, Target::picker},  {SIGSTKFLT, Target::group},   {SIGRTMIN, Target::picker},
      {SIGRTMAX, Target::group}, {SIGTRAP, Target::picker},    {SIGSYS, Target::group},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(strsignal(row.signal)) + " to " + nameOf(row.target));
    ShellRun shell;
    ASSERT_NO_FATAL_FAILURE(shell.playFirst());
    ASSERT_EQ(kill(targetOf(shell, row.target), row.signal), 0);
    ASSERT_TRUE(shell.shellSays("[exit " + std::to_string(128 + row.signal) + "]")) << dump(shell.p().screen());
    shell.expectNothingLeft();
    shell.expectHandedBack();
  }
}

// SIGINT and SIGQUIT sent to the picker while a command runs are heeded
// once the command returns, as a shell heeds them for its job.
TEST(JobControl, AnInterruptSentToThePickerEndsItOnceTheCommandReturns) {
  for (const int signal : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    ShellRun shell;
    ASSERT_NO_FATAL_FAILURE(shell.playFirst());
    ASSERT_EQ(kill(shell.picker(), signal), 0);
    // The player plays on, until its key.
    shell.p().takeOutput();
    ASSERT_TRUE(shell.p().waitUntil([&](EmulatedTerminal&) { return shell.p().takeOutput().size() > 100; }));
    EXPECT_FALSE(testing::processEnded(shell.player()));
    shell.p().send("q");
    // bash ends itself, 130, on a job that SIGINT ended, taking the user
    // to have meant the shell too.
    if (signal == SIGINT) {
      const auto status = shell.p().waitExit();
      ASSERT_TRUE(status.has_value());
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGINT) << dump(shell.p().screen());
    } else {
      ASSERT_TRUE(shell.shellSays("[exit " + std::to_string(128 + signal) + "]")) << dump(shell.p().screen());
    }
    shell.expectNothingLeft();
    shell.expectHandedBack();
  }
}

// The interpreter killed outright leaves its player running: the picker
// ends it before it takes the terminal back.
TEST(JobControl, NothingACommandStartedOutlivesIt) {
  ShellRun shell;
  ASSERT_NO_FATAL_FAILURE(shell.playFirst());
  ASSERT_EQ(kill(shell.interpreter(), SIGKILL), 0);
  ASSERT_TRUE(shell.p().waitUntil(testing::menuShown)) << dump(shell.p().screen());
  EXPECT_TRUE(testing::processEnded(shell.player()));
  EXPECT_EQ(shell.p().descendants().size(), 1u) << "the picker alone";
  // Keys are the menu's alone again.
  shell.p().send("\x1b[C");
  shell.endWithEsc();
  shell.expectNothingLeft();
  shell.expectHandedBack();
}

}  // namespace
}  // namespace movirak
