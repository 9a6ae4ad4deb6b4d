#pragma once

#include <string>
#include <string_view>

namespace movirak {

class ConsoleHandover;

// The longest command line the interpreter takes.
inline constexpr std::size_t longestCommandLine = 124;

// The interpreter, started as "INTERPRETER /C TEXT" with the console handed
// over while it runs.
class InterpreterRunner {
 public:
  InterpreterRunner(ConsoleHandover& console, std::string interpreter);
  // Fails with code 5 for a text over 124 characters, or an interpreter that
  // cannot be started (7 when memory is short); the exit status is not examined.
  void runCommand(std::string_view text);

 private:
  ConsoleHandover& console_;
  std::string interpreter_;
};

// The interpreter COMSPEC names (an absolute path, or a name looked up in the
// absolute folders of PATH), else bundledName beside the running program or
// where the installed layout keeps it. Never a file of the current folder:
// empty when there is none.
std::string findInterpreter(std::string_view bundledName);

}  // namespace movirak
