#include "console/terminal_answers.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

namespace movirak {

namespace {

// Numbers separated by ';', as far as they are numbers.
std::vector<int> numbersOf(std::string_view text) {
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

std::string_view terminalQueries(bool withinMultiplexer) {
  constexpr std::string_view all =
      "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
      "\x1b[48:2:1:2:3m\x1bP$qm\x1b\\\x1b[0m"
      "\x1b[16t"
      "\x1b[c";
  constexpr std::size_t graphicsQuestion = all.find("\x1b[48");
  return withinMultiplexer ? all.substr(graphicsQuestion) : all;
}

bool withinMultiplexerFrom(const char* tmux, const char* sty, const char* term) {
  const std::string_view name = term ? term : "";
  return (tmux && *tmux) || (sty && *sty) || name.starts_with("tmux") || name.starts_with("screen");
}

std::string_view keyboardQueries() { return "\x1b[?u\x1b[48:2:1:2:3m\x1bP$qm\x1b\\\x1b[0m\x1b[c"; }

bool isLastAnswer(const TerminalReply& reply) {
  return reply.kind == '[' && reply.body.size() >= 2 && reply.body.front() == '?' && reply.body.back() == 'c';
}

void takeAnswer(TerminalAnswers& answers, const TerminalReply& reply) {
  const std::string_view body = reply.body;
  if (isLastAnswer(reply)) {
    answers.answered = true;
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
  } else if (reply.kind == '[' && body.size() > 2 && body.front() == '?' && body.back() == 'u' &&
             body.find_first_not_of("0123456789", 1) == body.size() - 1) {
    answers.kittyKeyboard = true;
  } else if (reply.kind == '[' && body.size() > 2 && body.rfind("6;", 0) == 0 && body.back() == 't') {
    const std::vector<int> size = numbersOf(body.substr(2, body.size() - 3));
    if (size.size() == 2 && size[0] > 0 && size[1] > 0) {
      answers.cellHeight = size[0];
      answers.cellWidth = size[1];
    }
  }
}

}  // namespace movirak
