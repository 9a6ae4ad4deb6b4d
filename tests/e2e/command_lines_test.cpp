// --help, --version and a wrong argument for every program.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>

#include "e2e/picker_session.h"
#include "support/run_process.h"

namespace movirak {
namespace {

using testing::binDir;
using testing::TempDir;

// The one variable passed to the programs run through runProcess. pickerAsTheShellFindsIt looks in
// the same two folders, so the two must change together.
const std::map<std::string, std::string> environment = {{"PATH", "/usr/bin:/bin"}};

// The exit codes follow one scheme: 0 for an answer, 2 for a wrong command line, 1 for an operand
// that is well formed but is no folder, 3 for the lack of a terminal. The programs run in an empty
// folder, so "nosuch" is not there, while the /etc/hostname row needs that file on the machine.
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
      {"movirak", {"-h"}, 0, "usage: movirak"},
      {"quickfli", {"--help"}, 0, "usage: quickfli"},
      {"movirak-command", {"/?"}, 0, "usage: movirak-command /C COMMAND-LINE\n"},
      {"movirak-command", {"--help"}, 0, "usage: movirak-command /C COMMAND-LINE\n"},
      {"movirak-demo", {"--help"}, 0, "usage: movirak-demo"},
      {"movirak-demo", {"-h"}, 0, "usage: movirak-demo"},
      {"movirak", {"--bogus"}, 2, "movirak: unrecognized option '--bogus'\nTry 'movirak --help' for more information.\n"},
      {"movirak", {"x", "y"}, 2, "movirak: extra operand 'y'\nTry 'movirak --help' for more information.\n"},
      {"movirak", {"nosuch"}, 1, "movirak: nosuch: no such folder\n"},
      {"movirak", {"/etc/hostname"}, 1, "movirak: /etc/hostname: not a folder\n"},
      // Taken, and then refused only for want of a terminal.
      {"movirak", {"--"}, 3, "movirak: the menu needs a terminal"},
      {"movirak", {"--", "."}, 3, "movirak: the menu needs a terminal"},
      {"quickfli", {"a.fli", "b.fli"}, 2, "quickfli: extra operand 'b.fli'\nTry 'quickfli --help'"},
      {"quickfli", {"--info", "--raw", "a.fli"}, 2, "quickfli: '--info' and '--raw' cannot go together\n"},
      {"quickfli", {"--once", "--loops", "3", "a.fli"}, 2, "quickfli: '--once' and '--loops' cannot go together\n"},
      {"quickfli", {"--raw", "--status", "a.fli"}, 2, "quickfli: '--raw' and '--status' cannot go together\n"},
      {"movirak-command", {"DIR"}, 2,
       "movirak-command: a command line comes after /C, not 'DIR'\nTry 'movirak-command --help' for more information.\n"},
      {"movirak-command", {"--bogus"}, 2, "movirak-command: unrecognized option '--bogus'\nTry 'movirak-command --help'"},
      {"movirak-command", {}, 2, "movirak-command: missing /C COMMAND\nTry 'movirak-command --help'"},
      {"movirak-demo", {"--bogus"}, 2, "movirak-demo: unrecognized option '--bogus'\nTry 'movirak-demo --help'"},
      {"movirak-demo", {}, 2, "movirak-demo: missing folder operand\nTry 'movirak-demo --help'"},
      {"movirak-demo", {"a", "b"}, 2, "movirak-demo: extra operand 'b'\nTry 'movirak-demo --help'"},
      {"movirak-demo", {""}, 2, "movirak-demo: the folder's name is empty\nTry 'movirak-demo --help'"},
  };
  for (const auto& c : cases) {
    const auto result = testing::runProcess(binDir + "/" + c.program, c.arguments, dir.path().string(), environment);
    const std::string call = c.program + (c.arguments.empty() ? "" : " " + c.arguments.front());
    EXPECT_EQ(result.exitCode, c.exitCode) << call;
    // An answer belongs on standard output and a complaint on standard error. With code 0 the
    // other stream must be empty too.
    const std::string& shown = c.exitCode == 0 ? result.output : result.errors;
    // Only the start is compared, so a row may stop where the text becomes long: "usage: movirak"
    // is enough for the picker's help. An output shorter than the row fails.
    EXPECT_EQ(shown.substr(0, c.outputStart.size()), c.outputStart) << call;
    if (c.exitCode == 0) {
      EXPECT_EQ(result.errors, "") << call;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "movirak-demo --bogus makes no folder";
}

// Every program's help fits 80 columns, and quickfli's usage names every option.
TEST(CommandLines, EveryHelpFitsEightyColumnsAndNamesEveryOption) {
  TempDir dir;
  for (const auto& [program, help] : std::vector<std::pair<std::string, std::string>>{
           {"movirak", "--help"}, {"quickfli", "--help"}, {"movirak-command", "/?"}, {"movirak-demo", "--help"}}) {
    const auto result = testing::runProcess(binDir + "/" + program, {help}, dir.path().string(), environment);
    std::istringstream lines(result.output);
    // The size is in bytes, so a character outside ASCII would count as more than one column.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << program << ": " << line;
  }
  const std::string help = testing::runProcess(binDir + "/quickfli", {"--help"}, dir.path().string(), environment).output;
  // Cut off before the description, so an option that is named only further down does not count as
  // being in the usage.
  const std::string usage = help.substr(0, help.find("\nPlays"));
  for (const char* option : {"--once", "--loops", "--speed", "--status", "-p", "--colors", "--info", "--raw", "--help",
                             "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option << " is not in: " << usage;
  }
}

// Completion offers each option's values, after a blank or after "=",
// whether bash splits the word at "=" or not.
TEST(CommandLines, CompletionOffersTheValuesOfEachOption) {
  TempDir dir;
  // One folder and one file: completing an empty word for movirak must offer the folder and leave
  // notes.txt out.
  std::filesystem::create_directory(dir.path() / "anims");
  dir.write("notes.txt", "");
  const struct {
    std::string words;
    int current;
    std::string offered;
  } cases[] = {
      {"movirak ''", 1, "anims"},
      {"movirak --v", 1, "--version"},
      {"quickfli --colors ''", 2, "16 256 24bit"},
      {"quickfli --colors = 2", 3, "256 24bit"},
      {"quickfli --colors =", 2, "16 256 24bit"},
      {"quickfli --pixelation=k", 1, "--pixelation=kitty"},
      {"quickfli -p s", 2, "sixel"},
      {"quickfli --sta", 1, "--status"},
  };
  for (const auto& c : cases) {
    // The first word names both the script and its function: "movirak ''" gives
    // movirak.bash-completion and _movirak.
    const std::string program = c.words.substr(0, c.words.find(' '));
    const std::string script = std::string(MOVIRAK_SOURCE_DIR) +
                               (program == "movirak" ? "/src/picker/" : "/src/quickfli/") + program + ".bash-completion";
    // Does by hand what bash does on Tab: fills COMP_WORDS, sets COMP_CWORD to the index of the
    // word being completed, calls the function and prints COMPREPLY joined by blanks. The words
    // are pasted in as shell text, so '' becomes an empty word. For "quickfli --colors = 2" word 3
    // is the 2, which leaves 256 and 24bit of the three values; this is how the line looks when
    // bash splits at "=".
    const auto result = testing::runProcess(
        "/bin/bash",
        {"-c", "source '" + script + "'; COMP_WORDS=(" + c.words + "); COMP_CWORD=" + std::to_string(c.current) +
                   "; _" + program + "; echo \"${COMPREPLY[*]}\""},
        dir.path().string(), environment);
    // The joined line is compared whole, so the order of the offers counts and an extra one fails.
    EXPECT_EQ(result.output, c.offered + "\n") << c.words;
  }
}

// The picker as the demo's message names it: by name where PATH (here
// /usr/bin:/bin) has one installed, else by its path in the build tree.
std::string pickerAsTheShellFindsIt() {
  for (const char* folder : {"/usr/bin/", "/bin/"}) {
    // Asks for execute permission, as the shell does when it searches PATH.
    if (access((std::string(folder) + "movirak").c_str(), X_OK) == 0) return "movirak";
  }
  return binDir + "/movirak";
}

// The demo says what it wrote and how to play it, takes any folder name
// after "--", and says why it cannot write one.
TEST(CommandLines, TheDemoSaysWhatItWroteOrWhyNot) {
  TempDir dir;
  // The name starts with a dash, so it needs "--" in front here. The command in the message has ./
  // before it instead, so that it can be typed as shown.
  const auto made = testing::runProcess(binDir + "/movirak-demo", {"--", "-x"}, dir.path().string(), environment);
  EXPECT_EQ(made.exitCode, 0);
  EXPECT_EQ(made.output,
            "movirak-demo: wrote BOUNCE.FLI, CYCLE.FLI, PLASMA.FLI and STARS.FLI into -x\n"
            "To pick one and play it: " + pickerAsTheShellFindsIt() + " ./-x\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "-x" / "PLASMA.FLI"));
  dir.write("afile", "");
  // afile is a plain file, so no folder can be made below it, and the system's reason has to reach
  // the message.
  const auto refused = testing::runProcess(binDir + "/movirak-demo", {"afile/demo"}, dir.path().string(), environment);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.errors, "movirak-demo: cannot make the folder afile/demo: not a directory\n");
}

// Output that cannot be written is an error, as in Debian's own tools.
TEST(CommandLines, AFailedWriteOfTheOutputIsAnError) {
  TempDir dir;
  // Writes the animations into the working folder, where the --info and --raw rows find CYCLE.FLI.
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
    // The word after the script becomes $0, here the program's path, and the rest become "$@".
    // exec puts the program in the shell's place, so the exit code is the program's own. On
    // /dev/full every write fails for want of space. Short output often sits in a buffer until the
    // end, so the failure may come only with the last flush, which the program has to check before
    // it exits.
    std::vector<std::string> arguments = {"-c", "exec \"$0\" \"$@\" > /dev/full", binDir + "/" + c.program};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto result = testing::runProcess("/bin/sh", arguments, dir.path().string(), environment);
    EXPECT_EQ(result.exitCode, 1) << c.program << " " << c.arguments.front();
    // The message begins with the bare name although the program was started by its full path.
    EXPECT_EQ(result.errors, c.program + ": write error: no space left on device\n") << c.program << " "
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
    // The shape closes the output, so only the end is compared; what comes before it may differ
    // from one animation to the next.
    EXPECT_TRUE(info.output.ends_with(", shown at 4:3\n")) << info.output;
  }
}

// Where nothing could be seen, nothing is drawn: a status of its own.
TEST(CommandLines, NoTerminalOrADumbOneIsSaidSo) {
  TempDir dir;
  testing::runProcess(binDir + "/movirak-demo", {"."}, dir.path().string(), environment);
  // runProcess collects the output, so the program's standard output is no terminal.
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
    // An empty string in the table means no argument. Passed on, it would be an operand with an
    // empty name.
    if (!c.argument.empty()) options.arguments = {c.argument};
    options.workingDirectory = dir.path().string();
    options.environment["TERM"] = "dumb";
    // Here the program does have a terminal, so TERM alone is the reason to refuse.
    testing::PtyProcess p(options);
    const auto status = p.waitExit();
    ASSERT_TRUE(status.has_value());
    // waitExit gives the raw wait status, hence the macro. The code is the same 3 as without a
    // terminal.
    EXPECT_EQ(WEXITSTATUS(*status), 3) << c.program;
    const std::string output = p.takeOutput();
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    // Cursor moves, colours and mode changes all begin with the escape character, so one search
    // covers them.
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "nothing drawn";
  }
}

// A wrong argument is answered before the terminal is taken: only the message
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
  EXPECT_NE(output.find("movirak: unrecognized option '--bogus'"), std::string::npos);
  const termios after = p.lineSettings();
  // Raw mode clears ICANON and ECHO in c_lflag and ICRNL in c_iflag, so a terminal left raw would
  // differ here.
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

}  // namespace
}  // namespace movirak
