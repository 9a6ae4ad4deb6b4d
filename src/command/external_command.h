#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace movirak::command {

// Runs program with arguments, standard input and output as given (-1 keeps
// ours); its exit status, 128 + the signal when one ended it.
int runProgram(const std::string& program, const std::vector<std::string>& arguments, int inputFd,
               int outputFd);

}  // namespace movirak::command
