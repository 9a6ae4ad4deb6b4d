#pragma once

#include <string>
#include <string_view>

#include "dos/command_line.h"

namespace movirak {

class ConsoleHandover;

// The longest command line the interpreter takes.
inline constexpr std::size_t longestCommandLine = 124;

// The interpreter, started as "INTERPRETER /C TEXT" with the console handed
// over while it runs.
class InterpreterRunner {
 public:
  // An empty interpreter is one that was not found, for the reason given;
  // the bundled one reads command lines as this program writes them.
  InterpreterRunner(ConsoleHandover& console, std::string interpreter, std::string whyNone = {},
                    bool bundled = false);
  // Fails with code 5 for a text over 124 characters or an interpreter that
  // cannot start (7 when memory is short), and for the bundled DIR's failures.
  void runCommand(std::string_view text);
  // Any interpreter COMSPEC names may read "%", "&", "^" and quotes
  // specially; the bundled one does not.
  bool takesAsOneArgument(std::string_view word) const {
    return bundled_ ? isLiteralArgument(word) : isSafeArgument(word);
  }

 private:
  ConsoleHandover& console_;
  std::string interpreter_;
  std::string whyNone_;
  bool bundled_;
};

struct InterpreterChoice {
  std::string path;     // empty when there is none
  std::string whyNone;  // then, what was looked for
  bool bundled = false;
};

// The interpreter COMSPEC names (an absolute path, or a name looked up in the
// absolute folders of PATH), else bundledName beside the running program or
// where the installed layout keeps it. Never a file of the current folder:
// empty when there is none.
InterpreterChoice findInterpreter(std::string_view bundledName);

}  // namespace movirak
