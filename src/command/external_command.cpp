#include "command/external_command.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace movirak::command {

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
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
  const std::string candidates[] = {std::string(name), lowerCase(name)};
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
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inputFd >= 0) posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
  if (outputFd >= 0) posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return 126;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 126;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace movirak::command
