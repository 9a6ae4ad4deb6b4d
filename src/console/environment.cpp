#include "console/environment.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "console/terminal_answers.h"

namespace movirak {

ColourDepth colourDepthFromEnvironment() {
  return colourDepthFrom(std::getenv("COLORTERM"), std::getenv("TERM"), std::getenv("TMUX"));
}

OutputCharset outputCharsetFromLocale() {
  // Most environments name their set: that is read at once, where loading
  // the locale costs a start several files.
  if (const auto named = outputCharsetFromNames(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"))) {
    return *named;
  }
  // Asked, then put back: nothing else in the programs depends on the locale.
  const char* before = std::setlocale(LC_CTYPE, nullptr);
  const std::string kept = before ? before : "C";
  if (!std::setlocale(LC_CTYPE, "")) return OutputCharset::ascii;
  const OutputCharset charset = outputCharsetNamed(nl_langinfo(CODESET));
  std::setlocale(LC_CTYPE, kept.c_str());
  return charset;
}

bool withinMultiplexerFromEnvironment() {
  return withinMultiplexerFrom(std::getenv("TMUX"), std::getenv("STY"), std::getenv("TERM"));
}

bool withinGnuScreenFromEnvironment() {
  return withinGnuScreenFrom(std::getenv("TMUX"), std::getenv("STY"), std::getenv("TERM"));
}

}  // namespace movirak
