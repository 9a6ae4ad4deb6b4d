#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace movirak {

// One command line as DOS's interpreter reads it: the command, its
// arguments split at blanks and tabs, and the redirections found anywhere.
struct CommandLine {
  std::string command;
  std::vector<std::string> arguments;
  std::optional<std::string> input;   // < file
  std::optional<std::string> output;  // > file or >> file
  bool append = false;
};

struct ParseError {
  std::string message;
};

std::variant<CommandLine, ParseError> parseCommandLine(std::string_view text);

// True for the bytes that end a word: blanks, tabs, redirections and pipes.
bool splitsCommandLine(char c);

// True for a text that parseCommandLine takes as one whole argument and that
// no DOS interpreter would read specially: nothing in it splits the line,
// quotes, escapes, chains commands or expands a variable, and it holds no
// control character.
bool isSafeArgument(std::string_view text);

// True for a text the bundled interpreter's /C takes as one whole argument
// as it stands: to it, as to DOS's own, "%", "&", "^" and the like are
// letters; only what splits the line and control characters are not.
bool isLiteralArgument(std::string_view text);

}  // namespace movirak
