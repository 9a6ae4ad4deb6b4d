/*
 * Checks how parseCommandLine splits a DOS command line into command, arguments and redirections,
 * and which lines it answers with a ParseError. The last test ties the parser to isSafeArgument
 * and isLiteralArgument: a name that either of them accepts has to come back from the parser as
 * one unchanged argument.
 */
#include "dos/command_line.h"

#include <gtest/gtest.h>

namespace movirak {
namespace {

// A redirection sign ends the word before it, with or without a blank, so "x>a>b" gives the
// argument x and the output b. The first word that is not part of a redirection is the command,
// even behind ">out", and its case is kept.
TEST(CommandLine, RedirectionsAnywhereWithOrWithoutBlank) {
  const struct {
    std::string_view text;
    std::string command;
    std::vector<std::string> arguments;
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
  // Blanks behind the sign do not count as a name, so "DIR <  " is refused like a line that ends
  // at the sign.
  for (std::string_view text : {"DIR | MORE", "DIR >", "DIR <  ", "a >>"}) {
    EXPECT_TRUE(std::holds_alternative<ParseError>(parseCommandLine(text))) << text;
  }
}

// What the menu may hand over is exactly what the interpreter reads back as
// the one argument it was: every byte, inside a name, both ways.
TEST(CommandLine, SafeArgumentsAreReadBackWhole) {
  // The byte stands between ordinary letters, so one that separates words or starts a redirection
  // would visibly break the name apart.
  for (int byte = 1; byte < 256; ++byte) {
    const std::string name = std::string("A") + static_cast<char>(byte) + "B.FLI";
    const auto parsed = parseCommandLine("QUICKFLI " + name);
    // This is null when the parser refused the line, as it does for the pipe sign, and the test
    // for it below has to come before any use of line.
    const CommandLine* line = std::get_if<CommandLine>(&parsed);
    const bool readBackWhole = line && line->command == "QUICKFLI" && line->arguments == std::vector{name} &&
                               !line->input && !line->output;
    // The check runs one way only. A byte may be refused although the parser would read it back
    // whole, as isSafeArgument does with the ampersand.
    if (isSafeArgument(name)) {
      EXPECT_TRUE(readBackWhole) << "byte " << byte;
    }
    if (isLiteralArgument(name)) {
      EXPECT_TRUE(readBackWhole) << "byte " << byte;
    }
  }
  // What only another DOS interpreter would read specially is a letter to the bundled one.
  for (const std::string_view letters : {"%PATH%", "A&B", "^", "A;B", "A,B", "A=B", "A\"B"}) {
    EXPECT_TRUE(isLiteralArgument(letters)) << letters;
  }
  // The literal is split after \x01 because a hex escape takes in all the hex digits that follow,
  // and B is one.
  for (const std::string_view refused : {"A B", "A>B", "A|B", "A<B", "A\tB", "A\x01" "B", "A\x7f"}) {
    EXPECT_FALSE(isLiteralArgument(refused)) << refused;
  }
  // These are all the names refused above and the seven that only isLiteralArgument lets through.
  for (const std::string_view refused : {"A B", "A>B", "A|B", "A&B", "A^B", "A%B", "A;B", "A,B", "A=B", "A\"B",
                                         "A<B", "A\tB", "A\x01" "B", "A\x7f"}) {
    EXPECT_FALSE(isSafeArgument(refused)) << refused;
  }
  EXPECT_TRUE(isSafeArgument("DRAGON"));
  // Bytes above 0x7f are accepted, so accented letters in a DOS code page pass.
  EXPECT_TRUE(isSafeArgument("d\xe9j\xe0~!"));
  EXPECT_TRUE(isSafeArgument("")) << "an empty name is one empty part of the argument";
}

}  // namespace
}  // namespace movirak
