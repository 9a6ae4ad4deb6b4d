#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace movirak::command {

// The program a command names: each absolute folder of PATH, then the
// interpreter's own folder, trying the name as given and then in lower case.
// Never the current directory, so that a file dropped among the animations
// cannot run.
std::optional<std::string> findProgram(std::string_view name, std::string_view pathVariable,
                                       std::string_view ownFolder);

// Runs program with arguments, standard input and output as given (-1 keeps
// ours); its exit status, 128 + the signal when one ended it.
int runProgram(const std::string& program, const std::vector<std::string>& arguments, int inputFd,
               int outputFd);

}  // namespace movirak::command
