#pragma once

#include <optional>
#include <string>
#include <vector>

namespace movirak {

// The command line of a program whose only options are -h, --help and
// --version: its operands; or, once the usage, the version or what is wrong
// has been printed, the status to end with. An option is never taken for
// an operand; after "--", every argument is one.
struct OperandCommandLine {
  std::vector<std::string> operands;
  std::optional<int> endWith;
};
OperandCommandLine readOperands(const char* program, const char* usage, int argc, char** argv);

}  // namespace movirak
