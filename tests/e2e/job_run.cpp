/*
 * Drives a picker or player typed at a real shell and checks how it stops, resumes and ends. The
 * start methods and playFirst wait for the expected screen, then store the process ids in run,
 * which the later checks and fg rely on, so one of them must come first. Each check polls the
 * terminal until a condition holds, since the shell, the programs and the screen change at their
 * own pace.
 */
#include "e2e/job_run.h"

#include <termios.h>

#include "demo/animations.h"
#include "fli/fli_encoder.h"
#include "support/run_process.h"

namespace movirak::testing {

namespace {

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  // Moves on by one character, so overlapping matches count too: "aa" is found twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

}  // namespace

JobRun::JobRun(const std::map<std::string, std::string>& environment) {
  // Written before the shell starts in this folder, so CYCLE.FLI can be named without a path.
  session.animations.write("CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4));
  shell_ = std::make_unique<InteractiveShell>(session.animations.path().string(), environment);
}

void JobRun::startPicker() {
  shell_->run("'" + binDir + "/movirak'");
  ASSERT_TRUE(pty().waitUntil(menuShown)) << dump(pty().screen());
  run = shell_->jobProcesses();
  ASSERT_EQ(run.size(), 1u) << "the picker alone";
}

void JobRun::startPlayer(const std::string& arguments) {
  shell_->run("'" + binDir + "/quickfli' " + arguments);
  ASSERT_TRUE(pty().waitUntil(drawing)) << dump(pty().screen());
  run = shell_->jobProcesses();
  ASSERT_EQ(run.size(), 1u) << "the player alone";
}

void JobRun::playFirst(std::size_t processes) {
  ASSERT_TRUE(pty().waitUntil(menuShown)) << dump(pty().screen());
  pty().send("\r");
  ASSERT_TRUE(pty().waitUntil(drawing)) << dump(pty().screen());
  run = shell_->jobProcesses();
  ASSERT_EQ(run.size(), processes) << "the picker, the interpreter, the player and what the COMSPEC runs";
  // Found by name, as further processes under the COMSPEC can shift positions; an id left at 0
  // makes the accessors fall back to the position in run.
  for (const pid_t pid : run) {
    if (processName(pid) == "quickfli") player_ = pid;
    if (processName(pid) == "movirak-command") interpreter_ = pid;
  }
}

void JobRun::expectStopped(int signal) {
  const auto status = shell_->status();
  ASSERT_TRUE(status.has_value()) << dump(pty().screen());
  // A shell reports a signal as 128 plus its number: SIGINT, 2, gives 130.
  EXPECT_EQ(*status, 128 + signal) << dump(pty().screen());
  for (const pid_t pid : run) {
    EXPECT_TRUE(pty().waitUntil([&](EmulatedTerminal&) { return processState(pid) == 'T'; }))
        << processName(pid) << " is not stopped";
  }
  expectHandedBack();
}

void JobRun::fg(bool commandRuns) {
  shell_->run("fg");
  ASSERT_TRUE(pty().waitUntil([&](EmulatedTerminal&) {
    const pid_t foreground = pty().foregroundGroup();
    // With one process in run, leaving the shell's group is enough. With three, the picker's own
    // group in front still means waiting, unless commandRuns is false.
    return foreground != pty().pid() && (!commandRuns || run.size() < 2 || foreground != picker());
  })) << dump(pty().screen());
}

void JobRun::fgToPlaying() {
  ASSERT_NO_FATAL_FAILURE(fg());
  ASSERT_TRUE(pty().waitUntil(drawing)) << dump(pty().screen());
}

void JobRun::fgToMenu() {
  ASSERT_NO_FATAL_FAILURE(fg(false));
  ASSERT_TRUE(pty().waitUntil(menuShown)) << dump(pty().screen());
}

void JobRun::quitAndEnd() {
  ASSERT_TRUE(freshMenuAfter(pty(), "q")) << dump(pty().screen());
  endWithEsc();
}

void JobRun::endWithEsc() {
  ASSERT_TRUE(pty().waitUntil(menuShown)) << dump(pty().screen());
  shell_->mark();
  // Esc as the kitty keyboard protocol sends it, key code 27.
  pty().send("\x1b[27u");
  const auto status = shell_->status();
  ASSERT_TRUE(status.has_value()) << dump(pty().screen());
  EXPECT_EQ(*status, 0);
  expectNothingLeft();
  expectHandedBack();
}

void JobRun::expectEndedBy(int signal) {
  const auto status = shell_->status();
  ASSERT_TRUE(status.has_value()) << dump(pty().screen());
  EXPECT_EQ(*status, 128 + signal) << dump(pty().screen());
  // Comes before the terminal check, which reads the settings once without waiting: a process
  // still running could yet change them.
  expectNothingLeft();
  expectHandedBack();
}

void JobRun::expectHandedBack(bool outputWhole) {
  const termios settings = pty().lineSettings();
  EXPECT_NE(settings.c_lflag & ICANON, 0u) << "the line discipline is raw";
  EXPECT_NE(settings.c_lflag & ECHO, 0u) << "typed keys are not echoed";
  if (!outputWhole) return;
  const std::string all = shell_->outputFrom(0);
  // The min keeps the subtraction from wrapping below zero: 200 bytes of output start at 0, 1000
  // at 400.
  const std::string last = ::testing::PrintToString(all.substr(all.size() - std::min<std::size_t>(all.size(), 600)));
  EXPECT_FALSE(pty().screen().altScreen()) << "the output ends " << last;
  EXPECT_TRUE(pty().screen().cursorVisible());
  EXPECT_EQ(occurrences(all, "\x1b[>1u"), occurrences(all, "\x1b[<u")) << "the keyboard mode is left pushed: " << last;
}

void JobRun::expectNothingLeft() {
  for (const pid_t pid : run) {
    EXPECT_TRUE(pty().waitUntil([&](EmulatedTerminal&) { return processEnded(pid); }))
        << processName(pid) << " is left behind";
  }
  // A zombie waits for the shell to collect it: it runs no more.
  std::vector<pid_t> left;
  EXPECT_TRUE(pty().waitUntil([&](EmulatedTerminal&) {
    // Asked anew on every poll, which also catches processes started after run was stored.
    left = shell_->jobProcesses();
    std::erase_if(left, processEnded);
    return left.empty();
  })) << left.size() << " processes left, the first " << processName(left.front());
}

}  // namespace movirak::testing
