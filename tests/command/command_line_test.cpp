/*
 * Hands command texts to parseCommandLine and checks which alternative of its result comes back: a
 * CommandLine holding command, arguments and redirections, or a ParseError for a text it refuses.
 * No command is run and no file is opened here.
 */
#include "command/command_line.h"

#include <gtest/gtest.h>

namespace movirak::command {
namespace {

TEST(CommandLine, RedirectionsAnywhereWithOrWithoutBlank) {
  const struct {
    std::string_view text;
    std::string command;
    std::vector<std::string> arguments;
    // nullopt stands for a redirection that was not given. append belongs to the output: it is
    // true for >> and stays false where there is no output at all.
    std::optional<std::string> input, output;
    bool append;
  } cases[] = {
      {"DIR *.FLI >~", "DIR", {"*.FLI"}, std::nullopt, "~", false},
      {"DIR *.FLI > ~", "DIR", {"*.FLI"}, std::nullopt, "~", false},
      {">out dir", "dir", {}, std::nullopt, "out", false},
      {"sort <in >>log extra", "sort", {"extra"}, "in", "log", true},
      {"QUICKFLI  DRAGON.FLI", "QUICKFLI", {"DRAGON.FLI"}, std::nullopt, std::nullopt, false},
      {"a\tb  c", "a", {"b", "c"}, std::nullopt, std::nullopt, false},
      {"echo x>a>b", "echo", {"x"}, std::nullopt, "b", false},  // the last one counts
      {"", "", {}, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto parsed = parseCommandLine(c.text);
    // Asserted, since std::get below throws when the text was refused.
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << c.text;
    const CommandLine& line = std::get<CommandLine>(parsed);
    EXPECT_EQ(line.command, c.command) << c.text;
    EXPECT_EQ(line.arguments, c.arguments) << c.text;
    EXPECT_EQ(line.input, c.input) << c.text;
    EXPECT_EQ(line.output, c.output) << c.text;
    EXPECT_EQ(line.append, c.append) << c.text;
  }
}

TEST(CommandLine, PipesAndMissingNamesAreRefused) {
  // Blanks after a sign do not count as its name, so "DIR <  " fails like "DIR >".
  for (std::string_view text : {"DIR | MORE", "DIR >", "DIR <  ", "a >>"}) {
    EXPECT_TRUE(std::holds_alternative<ParseError>(parseCommandLine(text))) << text;
  }
}

}  // namespace
}  // namespace movirak::command
