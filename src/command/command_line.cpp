/*
 * Splits a command text into a command, its arguments and its redirections in one pass from left
 * to right. The main loop and readName share the index i, so every branch has to advance it or
 * return. Redirections may stand anywhere, with or without blanks around them, and a later one
 * replaces an earlier one of the same direction.
 */
#include "command/command_line.h"

namespace movirak::command {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::variant<CommandLine, ParseError> parseCommandLine(std::string_view text) {
  CommandLine line;
  std::vector<std::string> words;
  std::size_t i = 0;
  const auto readName = [&]() {
    while (i < text.size() && isSeparator(text[i])) ++i;
    std::string name;
    while (i < text.size() && !isSeparator(text[i]) && text[i] != '<' && text[i] != '>' && text[i] != '|') {
      name += text[i++];
    }
    return name;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (isSeparator(c)) {
      ++i;
    } else if (c == '|') {
      return ParseError{"Pipes are not supported"};
    } else if (c == '>' || c == '<') {
      const bool isOutput = c == '>';
      ++i;
      bool append = false;
      // The second '>' must follow at once: "a >>b" appends to b, while "a > >b" and "a <<b" find
      // no name and are syntax errors.
      if (isOutput && i < text.size() && text[i] == '>') {
        append = true;
        ++i;
      }
      // The name is taken literally: "~" is a file called "~".
      std::string name = readName();
      if (name.empty()) return ParseError{"Syntax error"};
      if (isOutput) {
        line.output = std::move(name);
        line.append = append;
      } else {
        line.input = std::move(name);
      }
    } else {
      std::string word;
      while (i < text.size() && !isSeparator(text[i]) && text[i] != '<' && text[i] != '>' && text[i] != '|') {
        word += text[i++];
      }
      words.push_back(std::move(word));
    }
  }
  // A text of blanks or redirections alone is no error; command and arguments then keep their
  // initial values.
  if (!words.empty()) {
    line.command = std::move(words.front());
    line.arguments.assign(words.begin() + 1, words.end());
  }
  return line;
}

}  // namespace movirak::command
