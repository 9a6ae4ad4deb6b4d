// movirak-command: a small DOS-style command interpreter, "movirak-command /C TEXT".
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>

#include "command/command_line.h"
#include "command/dir_command.h"
#include "command/external_command.h"

namespace {

using namespace movirak::command;

// Opens a redirection target without following a symbolic link and without
// hanging on a FIFO; -1 when it cannot be opened.
int openRedirection(const std::string& name, bool output, bool append) {
  const int flags = output ? (O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC)) : O_RDONLY;
  const int fd = open(name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

int writeAll(int fd, const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = write(fd, rest.data(), rest.size());
    if (n < 0) return 1;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int runDir(const CommandLine& line, int outputFd) {
  const std::string pattern = line.arguments.empty() ? "*.*" : line.arguments.front();
  const DirListing listing = readDirectory(pattern);
  if (writeAll(outputFd >= 0 ? outputFd : STDOUT_FILENO, formatDirListing(listing)) != 0) return 1;
  return listing.entries.empty() ? 1 : 0;
}

std::string ownFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.parent_path().string();
}

int usage() {
  std::fputs("usage: movirak-command /C COMMAND\n", stderr);
  return 2;
}

int interpret(int argc, char** argv) {
  if (argc < 3 || !equalsIgnoringCase(argv[1], "/C")) return usage();
  std::string text = argv[2];
  for (int i = 3; i < argc; ++i) text += std::string(" ") + argv[i];

  auto parsed = parseCommandLine(text);
  if (const ParseError* error = std::get_if<ParseError>(&parsed)) {
    std::fprintf(stderr, "%s\n", error->message.c_str());
    return 1;
  }
  const CommandLine& line = std::get<CommandLine>(parsed);

  int inputFd = -1;
  int outputFd = -1;
  if (line.input && (inputFd = openRedirection(*line.input, false, false)) < 0) {
    std::fputs("File not found\n", stderr);
    return 1;
  }
  if (line.output && (outputFd = openRedirection(*line.output, true, line.append)) < 0) {
    std::fputs("File creation error\n", stderr);
    return 1;
  }
  if (line.command.empty()) return 0;
  if (equalsIgnoringCase(line.command, "DIR")) return runDir(line, outputFd);

  const char* path = std::getenv("PATH");
  const auto program = findProgram(line.command, path ? path : "", ownFolder());
  if (!program) {
    std::fputs("Bad command or file name\n", stderr);
    return 1;
  }
  return runProgram(*program, line.arguments, inputFd, outputFd);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return interpret(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "movirak-command: %s\n", error.what());
    return 1;
  }
}
