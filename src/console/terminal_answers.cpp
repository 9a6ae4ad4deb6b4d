/*
 * Builds the queries that ask a terminal what it can draw, and folds the replies into one
 * TerminalAnswers. takeAnswer() is given one reply at a time and sorts it by its kind and the
 * first and last characters of its body; isLastAnswer() tells when no more are due, which holds
 * only because the queries end with the primary device attributes. describeAnswers() and
 * answersDescribed() carry the result as a line of words from one process to another, so the two
 * must agree on every word. Nothing here reads or writes the terminal or keeps state between
 * calls.
 */
#include "console/terminal_answers.h"

#include <charconv>
#include <string>
#include <vector>

namespace movirak {

namespace {

// Numbers separated by ';', as far as they are numbers.
std::vector<int> numbersOf(std::string_view text) {
  // Stops at the first thing that is not a number or does not fit an int, keeping what came
  // before: "8x16" gives {8}, "12;;5" gives {12}. A minus sign is accepted, so callers check the
  // range.
  std::vector<int> numbers;
  while (!text.empty()) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) break;
    numbers.push_back(value);
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (text.empty() || text.front() != ';') break;
    text.remove_prefix(1);
  }
  return numbers;
}

}  // namespace

std::string terminalQueries(bool withinMultiplexer, bool withinGnuScreen) {
  constexpr std::string_view graphics = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
  // takeAnswer() looks for this very colour, 1:2:3, in the reply, as it looks for the id 31 of the
  // graphics query: change them together.
  constexpr std::string_view directColour = "\x1b[48:2:1:2:3m\x1bP$qm\x1b\\\x1b[0m";
  constexpr std::string_view rest = "\x1b[14t\x1b[16t\x1b[>c\x1b[c";
  std::string queries;
  if (!withinMultiplexer && !withinGnuScreen) queries += graphics;
  // GNU screen passes a DECRQSS on to the terminal outside as text.
  if (!withinGnuScreen) queries += directColour;
  return queries += rest;
}

bool withinMultiplexerFrom(const char* tmux, const char* sty, const char* term) {
  const std::string_view name = term ? term : "";
  return (tmux && *tmux) || (sty && *sty) || name.starts_with("tmux") || name.starts_with("screen");
}

bool withinGnuScreenFrom(const char* tmux, const char* sty, const char* term) {
  // tmux names its terminal screen too; its TMUX tells it apart.
  if (tmux && *tmux) return false;
  // A TERM such as screen-256color is enough when STY is unset; null and empty variables count
  // alike.
  return (sty && *sty) || std::string_view(term ? term : "").starts_with("screen");
}

// The keyboard question goes in front, so that its reply is in before the device attributes end
// the wait.
std::string pickerQueries(bool withinGnuScreen) { return "\x1b[?u" + terminalQueries(true, withinGnuScreen); }

std::string_view graphicsQueries() { return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c"; }

std::string describeAnswers(const TerminalAnswers& answers) {
  // The keyboard flag and the window size are not written: a size known only for the window is
  // passed on only if cellsFromWindow() ran first. A full line may read "answered sixel
  // cell=8x16".
  std::string line = answers.answered ? "answered" : "silent";
  if (answers.sixel) line += " sixel";
  if (answers.kittyGraphics) line += " kitty-graphics";
  if (answers.directColour) line += " direct-colour";
  if (answers.cellWidth > 0 && answers.cellHeight > 0) {
    line += " cell=" + std::to_string(answers.cellWidth) + "x" + std::to_string(answers.cellHeight);
  }
  if (!answers.graphicsAsked) line += " graphics-unasked";
  return line;
}

std::optional<TerminalAnswers> answersDescribed(std::string_view line) {
  TerminalAnswers answers;
  bool first = true;
  while (!line.empty()) {
    const std::size_t blank = line.find(' ');
    const std::string_view word = line.substr(0, blank);
    // Two blanks in a row leave an empty word, which is refused below like any unknown one.
    line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    if (first) {
      if (word != "answered" && word != "silent") return std::nullopt;
      answers.answered = word == "answered";
      first = false;
    } else if (word == "sixel") {
      answers.sixel = true;
    } else if (word == "kitty-graphics") {
      answers.kittyGraphics = true;
    } else if (word == "direct-colour") {
      answers.directColour = true;
    } else if (word == "graphics-unasked") {
      answers.graphicsAsked = false;
    } else if (word.rfind("cell=", 0) == 0) {
      // For "cell=8x16" this stops at the x and gives {8}; the part after the x gives {16}.
      const std::vector<int> size = numbersOf(word.substr(5));
      const std::size_t x = word.find('x');
      if (x == std::string_view::npos) return std::nullopt;
      const std::vector<int> height = numbersOf(word.substr(x + 1));
      if (size.empty() || height.size() != 1 || size[0] <= 0 || height[0] <= 0) return std::nullopt;
      answers.cellWidth = size[0];
      answers.cellHeight = height[0];
    } else {
      return std::nullopt;
    }
  }
  // An empty line held no first word.
  if (first) return std::nullopt;
  return answers;
}

void cellsFromWindow(TerminalAnswers& answers, int columns, int rows) {
  if ((answers.cellWidth > 0 && answers.cellHeight > 0) || answers.windowWidth <= 0 || answers.windowHeight <= 0 ||
      columns <= 0 || rows <= 0) {
    return;
  }
  // Rounded down: 805 pixels over 100 columns give 8. Fewer pixels than columns give 0, which
  // reads as not said.
  answers.cellWidth = answers.windowWidth / columns;
  answers.cellHeight = answers.windowHeight / rows;
}

bool isLastAnswer(const TerminalReply& reply) {
  return reply.kind == '[' && reply.body.size() >= 2 && reply.body.front() == '?' && reply.body.back() == 'c';
}

void takeAnswer(TerminalAnswers& answers, const TerminalReply& reply) {
  const std::string_view body = reply.body;
  if (isLastAnswer(reply)) {
    answers.answered = true;
    // "?62;4;22c" loses its ends and gives {62, 4, 22}: the 4 means sixel.
    const std::vector<int> attributes = numbersOf(body.substr(1, body.size() - 2));
    // The first number is the terminal's class; the attributes follow.
    for (std::size_t i = 1; i < attributes.size(); ++i) answers.sixel = answers.sixel || attributes[i] == 4;
  } else if (reply.kind == '_' && body.rfind("Gi=31;", 0) == 0) {
    answers.kittyGraphics = body.substr(6) == "OK";
  } else if (reply.kind == 'P' && body.rfind("1$r", 0) == 0) {
    // The SGR as the terminal kept it: a 24-bit background, in either of
    // the forms terminals write it back, or nothing of the kind.
    answers.directColour = body.find("48:2:1:2:3") != std::string_view::npos ||
                           body.find("48:2::1:2:3") != std::string_view::npos ||
                           body.find("48;2;1;2;3") != std::string_view::npos;
  } else if (reply.kind == '[' && body.size() > 2 && body.front() == '>' && body.back() == 'c') {
    // zutty draws 24-bit colour but answers the DECRQSS that it cannot tell:
    // it is known by its secondary attributes, a VT520 of version 0.
    if (numbersOf(body.substr(1, body.size() - 2)) == std::vector<int>{64, 0, 0}) answers.directColour = true;
  } else if (reply.kind == '[' && body.size() > 2 && body.front() == '?' && body.back() == 'u' &&
             body.find_first_not_of("0123456789", 1) == body.size() - 1) {
    // Flags of 0, "?0u", count too: that a reply came is what matters.
    answers.kittyKeyboard = true;
  } else if (reply.kind == '[' && body.size() > 2 && (body.rfind("6;", 0) == 0 || body.rfind("4;", 0) == 0) &&
             body.back() == 't') {
    // Height comes before width: "6;16;8t" gives {16, 8}, a cell 8 wide and 16 high. A first
    // number of 4 gives the window instead.
    const std::vector<int> size = numbersOf(body.substr(2, body.size() - 3));
    // A malformed or zero size leaves the earlier values alone.
    if (size.size() == 2 && size[0] > 0 && size[1] > 0) {
      (body[0] == '6' ? answers.cellHeight : answers.windowHeight) = size[0];
      (body[0] == '6' ? answers.cellWidth : answers.windowWidth) = size[1];
    }
  }
}

}  // namespace movirak
