/*
 * Runs small shell scripts as the interpreter and checks which arguments reach them, which texts
 * and interpreters fail, and that the console comes back as often as it is handed over. failureOf
 * turns the runner's exception into a value to compare, while CountingHandover counts the calls.
 */
#include "dos/interpreter_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/process.h"
#include "dos/console_handover.h"
#include "dos/service_failure.h"
#include "support/temp_dir.h"

namespace movirak {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

class CountingHandover final : public ConsoleHandover {
 public:
  int handedOver = 0, takenBack = 0;
  int handOver() override {
    ++handedOver;
    return -1;
  }
  // A real wait: the script must have ended before a test reads what it wrote.
  int waitForChild(pid_t child) override { return waitForProcess(child); }
  void takeBack(bool) override { ++takenBack; }
};

// An interpreter that writes each of its arguments on a line of its own.
std::string recordingInterpreter(const TempDir& dir) {
  const std::string path = dir.file("interpreter");
  // The stream is a temporary, closed at the end of this statement; Linux refuses to execute a
  // file still open for writing. The script's ">" empties the args file, so each read shows the
  // last run alone.
  std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir.file("args") << "'\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// No value means that the command ran. An exception of another type passes through and fails the
// test.
std::optional<FailureCode> failureOf(InterpreterRunner& runner, const std::string& text) {
  try {
    runner.runCommand(text);
  } catch (const ServiceFailure& failure) {
    return failure.code();
  }
  return std::nullopt;
}

TEST(InterpreterRunner, PassesSlashCAndTheTextAsOneArgumentAndHandsTheConsoleOver) {
  TempDir dir;
  CountingHandover console;
  InterpreterRunner runner(console, recordingInterpreter(dir));
  // Blanks, a redirection, quotes and a star: a shell reading this text would split or change it.
  const std::string text = "QUICKFLI A B.FLI >x \"q\" *";
  EXPECT_EQ(failureOf(runner, text), std::nullopt);
  EXPECT_EQ(dir.read("args"), "/C\n" + text + "\n");
  EXPECT_EQ(console.handedOver, 1);
  EXPECT_EQ(console.takenBack, 1);

  // 124 characters is the longest text taken; the next test has 125 refused.
  EXPECT_EQ(failureOf(runner, std::string(124, 'x')), std::nullopt);
  EXPECT_EQ(dir.read("args"), "/C\n" + std::string(124, 'x') + "\n");
  EXPECT_EQ(failureOf(runner, ""), std::nullopt) << "an empty text is an empty argument";
  EXPECT_EQ(dir.read("args"), "/C\n\n");
}

TEST(InterpreterRunner, TooLongTextFailsBeforeAnythingRuns) {
  TempDir dir;
  CountingHandover console;
  InterpreterRunner runner(console, recordingInterpreter(dir));
  EXPECT_EQ(failureOf(runner, std::string(125, 'x')), FailureCode::illegalFunctionCall);
  EXPECT_FALSE(fs::exists(dir.path() / "args"));
  EXPECT_EQ(console.handedOver, 0);
}

TEST(InterpreterRunner, InterpreterThatCannotStartFailsWithCode5) {
  TempDir dir;
  dir.write("not-executable", "#!/bin/sh\n");
  for (const std::string& interpreter : {dir.file("missing"), dir.file("not-executable"), std::string()}) {
    CountingHandover console;
    InterpreterRunner runner(console, interpreter);
    EXPECT_EQ(failureOf(runner, "DIR"), FailureCode::illegalFunctionCall) << interpreter;
    // Holds whether the failure comes before the handover, 0 and 0, or after it, 1 and 1.
    EXPECT_EQ(console.takenBack, console.handedOver) << "the console always comes back";
  }
}

TEST(InterpreterRunner, ExitStatusIsNotAFailure) {
  TempDir dir;
  const std::string path = dir.file("failing");
  std::ofstream(path) << "#!/bin/sh\nexit 3\n";
  fs::permissions(path, fs::perms::owner_all);
  CountingHandover console;
  InterpreterRunner runner(console, path);
  EXPECT_EQ(failureOf(runner, "anything"), std::nullopt);
}

}  // namespace
}  // namespace movirak
