// quickfli's command line, read without a file system: which names are
// files is the caller's to say.
#include "quickfli/command_line.h"

#include <gtest/gtest.h>

namespace movirak::quickfli {
namespace {

// Just -X.FLI counts as an existing file. A.FLI is accepted below all the same, so a plain word
// needs no such file; the answer matters for words that start with a dash.
std::variant<PlayerCommand, std::string> read(const std::vector<std::string>& arguments) {
  return readCommandLine(arguments, [](const std::string& name) { return name == "-X.FLI"; });
}

// std::get throws when the result holds a problem text, so an unexpected refusal fails the test
// without a separate check. Values may follow an equals sign or come as the next word, options may
// stand after the file, and repeating --raw is no conflict. After --, even -y is a file, though it
// is refused as an option elsewhere.
TEST(PlayerCommandLineReading, OptionsValuesAndTheFile) {
  const auto command = std::get<PlayerCommand>(read({"--speed=2", "--loops", "3", "--status", "-p", "half", "A.FLI"}));
  EXPECT_EQ(command.mode, PlayerCommand::Mode::play);
  EXPECT_EQ(command.options.speed, 2.0);
  EXPECT_EQ(command.options.loops, 3);
  EXPECT_TRUE(command.options.status);
  EXPECT_EQ(command.options.picture.pixels, PixelMode::halves);
  EXPECT_EQ(command.files, std::vector<std::string>{"A.FLI"});
  EXPECT_EQ(std::get<PlayerCommand>(read({"-X.FLI"})).files.front(), "-X.FLI") << "a file that starts with -";
  EXPECT_EQ(std::get<PlayerCommand>(read({"--", "-y"})).files.front(), "-y");
  EXPECT_EQ(std::get<PlayerCommand>(read({"--raw", "A.FLI", "--raw"})).mode, PlayerCommand::Mode::raw);
  EXPECT_EQ(std::get<PlayerCommand>(read({"A.FLI", "-h"})).mode, PlayerCommand::Mode::help);
  EXPECT_EQ(std::get<PlayerCommand>(read({"--info", "A.FLI", "B.FLI"})).files, (std::vector<std::string>{"A.FLI", "B.FLI"}))
      << "--info describes every file named, as file(1) does";
}

// As getopt takes them: a short option's value joined to it, and any
// unambiguous prefix of a long option, though a file of that name is the file.
TEST(PlayerCommandLineReading, JoinedValuesAndShortenedLongOptions) {
  // The letters after -p are its value, and a single letter is enough: q gives symbols and h gives
  // halves.
  const auto joined = std::get<PlayerCommand>(read({"-pq", "A.FLI"}));
  EXPECT_EQ(joined.options.picture.pixels, PixelMode::symbols);
  EXPECT_EQ(std::get<PlayerCommand>(read({"-ph", "A.FLI"})).options.picture.pixels, PixelMode::halves);
  const auto shortened = std::get<PlayerCommand>(read({"--pix=half", "--lo", "3", "--st", "A.FLI"}));
  EXPECT_EQ(shortened.options.picture.pixels, PixelMode::halves);
  EXPECT_EQ(shortened.options.loops, 3);
  EXPECT_TRUE(shortened.options.status);
  EXPECT_EQ(std::get<PlayerCommand>(read({"--inf", "A.FLI"})).mode, PlayerCommand::Mode::info);
  EXPECT_EQ(std::get<PlayerCommand>(read({"--vers"})).mode, PlayerCommand::Mode::version);
  // A prefix must fit one long option. --st above can only be --status, but --s also fits --speed,
  // so both are named in the problem.
  EXPECT_EQ(std::get<std::string>(read({"--s", "2", "A.FLI"})), "option '--s' is ambiguous; possibilities: '--speed' '--status'");
  EXPECT_EQ(std::get<std::string>(read({"-pbig", "A.FLI"})), "--pixelation takes quarter, half, sixel, kitty or iterm2, not 'big'");
  // The same words as above are now existing files, so each becomes the operand instead of an
  // option.
  const auto files = [](const std::string& name) { return name == "--inf" || name == "-pq"; };
  EXPECT_EQ(std::get<PlayerCommand>(readCommandLine({"--inf"}, files)).files.front(), "--inf");
  EXPECT_EQ(std::get<PlayerCommand>(readCommandLine({"-pq"}, files)).files.front(), "-pq");
}

// Each case expects one exact message. A missing value is reported before the missing file, as
// --loops alone shows. In a conflict the names need not follow the order typed: --speed 2 --info
// is reported with --info first. A second file is refused for playing and for --raw, while --info
// takes several.
TEST(PlayerCommandLineReading, WhatIsWrongIsSaid) {
  const struct {
    std::vector<std::string> arguments;
    std::string problem;
  } cases[] = {
      {{"-y", "A.FLI"}, "unrecognized option '-y'"},
      {{"--loops"}, "option '--loops' needs a value"},
      {{"--loops=-1", "A.FLI"}, "--loops takes a whole number of passes, 0 or more, not '-1'"},
      {{"--speed", "0", "A.FLI"}, "--speed takes a factor from 0.01 to 100, not '0'"},
      {{"--colors=8", "A.FLI"}, "--colors takes 16, 256 or 24bit, not '8'"},
      {{"--info", "--raw", "A.FLI"}, "'--info' and '--raw' cannot go together"},
      {{"--loops", "2", "--once", "A.FLI"}, "'--loops' and '--once' cannot go together"},
      {{"--speed", "2", "--info", "A.FLI"}, "'--info' and '--speed' cannot go together"},
      {{}, "missing file operand"},
      {{"A.FLI", "B.FLI"}, "extra operand 'B.FLI'"},
      {{"--raw", "A.FLI", "B.FLI"}, "extra operand 'B.FLI'"},
  };
  for (const auto& c : cases) {
    const auto result = read(c.arguments);
    // This has to be an ASSERT: it leaves the test before std::get would throw on a command that
    // was wrongly accepted.
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.problem;
    EXPECT_EQ(std::get<std::string>(result), c.problem);
  }
}

// takeEnvironment returns an empty string when there is nothing to complain about, and a null
// pointer stands for a variable that is not set. The pixels are already chosen here, so half is
// ignored, while the colours are still open and take 256.
TEST(PlayerCommandLineReading, TheEnvironmentChoosesWhatTheCommandLineDidNot) {
  PictureChoice choice;
  choice.pixels = PixelMode::sixels;
  EXPECT_EQ(takeEnvironment(choice, "half", "256"), "");
  EXPECT_EQ(choice.pixels, PixelMode::sixels);
  EXPECT_EQ(choice.colours, ColourDepth::indexed256);
  PictureChoice none;
  // The wording matches that of the option, but the variable is named, so the user knows which
  // setting to correct.
  EXPECT_EQ(takeEnvironment(none, "big", nullptr), "QUICKFLI_PIXELATION takes quarter, half, sixel, kitty or iterm2, not 'big'");
  // Said as the option's own problem is.
  EXPECT_EQ(takeEnvironment(none, nullptr, "8"), "QUICKFLI_COLORS takes 16, 256 or 24bit, not '8'");
  EXPECT_EQ(std::get<std::string>(read({"--colors=8", "A.FLI"})), "--colors takes 16, 256 or 24bit, not '8'");
}

}  // namespace
}  // namespace movirak::quickfli
