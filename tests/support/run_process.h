#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace movirak::testing {

struct ProcessResult {
  int exitCode = -1;  // 128 + signal when a signal ended it
  std::string output;
  std::string errors;
};

// Runs program with arguments in folder, with exactly the environment given,
// standard input empty, and collects what it prints.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder, const std::map<std::string, std::string>& environment);

// The command line that runs program as a user whom permissions bind: this
// one, or, where this one is root and passes every check, nobody, who is
// then given folder.
std::vector<std::string> boundByPermissions(const std::string& program, const std::string& folder);

// Gone, or a zombie waiting for its parent: nothing left running.
bool processEnded(pid_t pid);

}  // namespace movirak::testing
