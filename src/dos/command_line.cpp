/*
 * Splits a command line in one pass from left to right, taking redirections out wherever they
 * stand and collecting the other words in order. The argument checks share splitsCommandLine with
 * the parser, so a change to the splitting characters reaches both.
 */
#include "dos/command_line.h"

namespace movirak {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool splitsCommandLine(char c) { return isSeparator(c) || c == '<' || c == '>' || c == '|'; }

bool isSafeArgument(std::string_view text) {
  static constexpr std::string_view special = "\"&^%;,=";
  for (const char c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and be refused
    // as control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || splitsCommandLine(c) || special.find(c) != std::string_view::npos) return false;
  }
  return true;
}

bool isLiteralArgument(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || splitsCommandLine(c)) return false;
  }
  return true;
}

std::variant<CommandLine, ParseError> parseCommandLine(std::string_view text) {
  CommandLine line;
  std::vector<std::string> words;
  std::size_t i = 0;
  const auto readWord = [&]() {
    std::string word;
    while (i < text.size() && !splitsCommandLine(text[i])) word += text[i++];
    return word;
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
      // The two signs must touch: "> > x" finds no name after the first and is a syntax error.
      if (isOutput && i < text.size() && text[i] == '>') {
        append = true;
        ++i;
      }
      // The name is taken literally: "~" is a file called "~".
      while (i < text.size() && isSeparator(text[i])) ++i;
      std::string name = readWord();
      if (name.empty()) return ParseError{"Syntax error"};
      if (isOutput) {
        // A later redirection replaces an earlier one together with its mode: "dir >a >>b" appends
        // to b.
        line.output = std::move(name);
        line.append = append;
      } else {
        line.input = std::move(name);
      }
    } else {
      // The character here splits nothing, so the word takes at least one and the loop advances.
      words.push_back(readWord());
    }
  }
  // A line that is blank or holds only redirections succeeds with an empty command.
  if (!words.empty()) {
    line.command = std::move(words.front());
    line.arguments.assign(words.begin() + 1, words.end());
  }
  return line;
}

}  // namespace movirak
