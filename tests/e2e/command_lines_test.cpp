// --help, --version and a wrong argument for every program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "e2e/picker_session.h"
#include "support/run_process.h"

namespace movirak {
namespace {

using testing::binDir;
using testing::TempDir;

const std::map<std::string, std::string> environment = {{"PATH", "/usr/bin:/bin"}};

TEST(CommandLines, VersionHelpAndWrongArgumentsOfEveryProgram) {
  TempDir dir;
  const std::string version = MOVIRAK_VERSION;
  const struct {
    std::string program;
    std::vector<std::string> arguments;
    int exitCode;
    std::string outputStart;  // standard output, or standard error when the code is not 0
  } cases[] = {
      {"movirak", {"--version"}, 0, "movirak " + version + "\n"},
      {"quickfli", {"--version"}, 0, "quickfli " + version + "\n"},
      {"movirak-command", {"--version"}, 0, "movirak-command " + version + "\n"},
      {"movirak-demo", {"--version"}, 0, "movirak-demo " + version + "\n"},
      {"movirak", {"--help"}, 0, "usage: movirak"},
      {"quickfli", {"--help"}, 0, "usage: quickfli"},
      {"movirak-command", {"/?"}, 0, "Carries out one command line"},
      {"movirak-demo", {"--help"}, 0, "usage: movirak-demo"},
      {"movirak", {"--bogus"}, 2, "movirak: unexpected argument --bogus\nusage: movirak"},
      {"movirak", {"x", "y"}, 2, "movirak: unexpected argument x\nusage: movirak"},
      {"quickfli", {"a.fli", "b.fli"}, 2, "quickfli: extra operand 'b.fli'\nTry 'quickfli --help'"},
      {"movirak-command", {"DIR"}, 2, "usage: movirak-command"},
      {"movirak-demo", {"--bogus"}, 2, "usage: movirak-demo"},
  };
  for (const auto& c : cases) {
    const auto result = testing::runProcess(binDir + "/" + c.program, c.arguments, dir.path().string(), environment);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.program << " " << c.arguments.front();
    const std::string& shown = c.exitCode == 0 ? result.output : result.errors;
    EXPECT_EQ(shown.substr(0, c.outputStart.size()), c.outputStart) << c.program << " " << c.arguments.front();
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "movirak-demo --bogus makes no folder";
}

// Output that cannot be written is an error, as in Debian's own tools.
TEST(CommandLines, AFailedWriteOfTheOutputIsAnError) {
  TempDir dir;
  testing::runProcess(binDir + "/movirak-demo", {"."}, dir.path().string(), environment);
  const struct {
    std::string program;
    std::vector<std::string> arguments;
  } cases[] = {
      {"movirak", {"--version"}},           {"movirak", {"--help"}},           {"quickfli", {"--version"}},
      {"quickfli", {"--help"}},             {"quickfli", {"--info", "CYCLE.FLI"}}, {"quickfli", {"--raw", "CYCLE.FLI"}},
      {"movirak-command", {"--version"}},   {"movirak-command", {"/?"}},       {"movirak-demo", {"--version"}},
      {"movirak-demo", {"--help"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"-c", "exec \"$0\" \"$@\" > /dev/full", binDir + "/" + c.program};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto result = testing::runProcess("/bin/sh", arguments, dir.path().string(), environment);
    EXPECT_EQ(result.exitCode, 1) << c.program << " " << c.arguments.front();
    EXPECT_EQ(result.errors, c.program + ": write error: No space left on device\n") << c.program << " "
                                                                                        << c.arguments.front();
  }
}

// Every demo animation is a PC screen's picture, shown at 4:3 whatever its size.
TEST(CommandLines, TheDemoAnimationsKeepTheShapeTheyAreMadeFor) {
  TempDir dir;
  testing::runProcess(binDir + "/movirak-demo", {"."}, dir.path().string(), environment);
  for (const char* name : {"CYCLE.FLI", "BOUNCE.FLI", "STARS.FLI", "PLASMA.FLI"}) {
    const auto info = testing::runProcess(binDir + "/quickfli", {"--info", name}, dir.path().string(), environment);
    EXPECT_EQ(info.exitCode, 0) << name;
    EXPECT_TRUE(info.output.ends_with(", shown at 4:3\n")) << info.output;
  }
}

// Where nothing could be seen, nothing is drawn: a status of its own.
TEST(CommandLines, NoTerminalOrADumbOneIsSaidSo) {
  TempDir dir;
  testing::runProcess(binDir + "/movirak-demo", {"."}, dir.path().string(), environment);
  const auto piped = testing::runProcess(binDir + "/movirak", {}, dir.path().string(), environment);
  EXPECT_EQ(piped.exitCode, 3);
  EXPECT_EQ(piped.errors, "movirak: the menu needs a terminal on standard output\n");
  EXPECT_EQ(piped.output, "");
  const struct {
    std::string program, argument, message;
  } dumb[] = {
      {"movirak", "", "movirak: TERM=dumb names a terminal that cannot show the menu"},
      {"quickfli", "CYCLE.FLI", "quickfli: TERM=dumb names a terminal that cannot show pictures"},
  };
  for (const auto& c : dumb) {
    testing::LaunchOptions options;
    options.program = binDir + "/" + c.program;
    if (!c.argument.empty()) options.arguments = {c.argument};
    options.workingDirectory = dir.path().string();
    options.environment["TERM"] = "dumb";
    testing::PtyProcess p(options);
    const auto status = p.waitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(WEXITSTATUS(*status), 3) << c.program;
    const std::string output = p.takeOutput();
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "nothing drawn";
  }
}

// A wrong argument is answered before the terminal is taken: only the usage
// reaches it, and its settings stay as they were.
TEST(CommandLines, PickerUsageLeavesTheTerminalAlone) {
  testing::LaunchOptions options;
  options.program = binDir + "/movirak";
  options.arguments = {"--bogus"};
  testing::PtyProcess p(options);
  const termios before = p.lineSettings();
  const auto status = p.waitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(WEXITSTATUS(*status), 2);
  const std::string output = p.takeOutput();
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << "no control sequence: " << output;
  EXPECT_NE(output.find("usage: movirak"), std::string::npos);
  const termios after = p.lineSettings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

}  // namespace
}  // namespace movirak
