#include "command/external_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/ascii.h"
#include "base/process.h"

namespace movirak::command {

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> findProgram(std::string_view name, std::string_view pathVariable,
                                       std::string_view ownFolder) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    // Only a full path names a program directly; a relative one would reach into the current directory.
    if (name.front() == '/' && isExecutableFile(std::string(name))) return std::string(name);
    return std::nullopt;
  }
  std::vector<std::string> folders;
  for (std::size_t start = 0; start <= pathVariable.size();) {
    const std::size_t end = std::min(pathVariable.find(':', start), pathVariable.size());
    const std::string_view folder = pathVariable.substr(start, end - start);
    // Empty and relative entries mean the current directory: skipped.
    if (!folder.empty() && folder.front() == '/') folders.emplace_back(folder);
    start = end + 1;
  }
  if (!ownFolder.empty()) folders.emplace_back(ownFolder);
  const std::string candidates[] = {std::string(name), asciiLower(name)};
  for (const std::string& folder : folders) {
    for (const std::string& candidate : candidates) {
      const std::string path = folder + "/" + candidate;
      if (isExecutableFile(path)) return path;
    }
  }
  return std::nullopt;
}

int runProgram(const std::string& program, const std::vector<std::string>& arguments, int inputFd,
               int outputFd) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  pid_t child = 0;
  if (spawnProcess(program, argv, {.inputFd = inputFd, .outputFd = outputFd}, child) != 0) return 126;
  return shellStatus(waitForProcess(child));
}

}  // namespace movirak::command
