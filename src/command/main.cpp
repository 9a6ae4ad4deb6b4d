// movirak-command: a small DOS-style command interpreter, "movirak-command /C TEXT".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>

#include "base/ascii.h"
#include "base/command_line_problem.h"
#include "base/problem_wait.h"
#include "base/program_search.h"
#include "base/standard_output.h"
#include "base/standard_descriptors.h"
#include "base/version.h"
#include "base/unique_fd.h"
#include "command/dir_command.h"
#include "command/external_command.h"
#include "dos/command_line.h"
#include "dos/dir_status.h"

namespace {

using namespace movirak;
using namespace movirak::command;

// Opens a redirection target without following a symbolic link and without
// hanging on a FIFO; empty when it cannot be opened. An output file that has
// another name (a hard link) is refused before anything is written or cut,
// since writing it would change a file elsewhere.
UniqueFd openRedirection(const std::string& name, bool output, bool append) {
  const int flags = output ? (O_WRONLY | O_CREAT | (append ? O_APPEND : 0)) : O_RDONLY;
  UniqueFd fd(open(name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
  if (!fd) return fd;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return {};
  if (output && S_ISREG(st.st_mode)) {
    if (st.st_nlink > 1) {
      errno = EPERM;
      return {};
    }
    // An empty file is left uncut: ext4 flushes a file cut to nothing to disk when it is closed.
    if (!append && st.st_size > 0 && ftruncate(fd.get(), 0) != 0) return {};
  }
  const int status = fcntl(fd.get(), F_GETFL);
  if (status < 0 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return {};
  return fd;
}

// 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// A listing that could not be made ends with a status that says why, and
// the words DOS had for it where it had them.
int runDir(const CommandLine& line, int outputFd) {
  // A file size limit then fails the write, rather than ending the interpreter unheard.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::string pattern = line.arguments.empty() ? "*.*" : line.arguments.front();
  const DirListing listing = readDirectory(pattern);
  if (const int error = writeAll(outputFd >= 0 ? outputFd : STDOUT_FILENO, formatDirListing(listing)); error != 0) {
    std::fprintf(stderr, "%s\n", error == ENOSPC ? "Insufficient disk space" : std::strerror(error));
    return static_cast<int>(dirStatusForWriteError(error));
  }
  if (listing.accessDenied) return static_cast<int>(DirStatus::folderUnreadable);
  return listing.entries.empty() ? 1 : 0;
}

constexpr const char* help =
    "usage: movirak-command /C COMMAND-LINE\n"
    "       movirak-command /? | -h | --help | --version\n"
    "Carries out one command line, as a DOS command interpreter does.\n"
    "\n"
    "  /C              carries out the command line, then ends\n"
    "  /?, -h, --help  shows this help; --version shows the version\n"
    "\n"
    "DIR [pattern] lists the files whose 8.3 names match the pattern. Any other\n"
    "command runs the program of that name from PATH or beside the interpreter.\n"
    "> file, >> file and < file redirect output and input.\n";

// Under the picker, whose menu would cover the message at once, it waits for Enter.
void keepTheMessageUnderThePicker() {
  if (problemsWaitForAKey()) {
    std::fputs("Press Enter to go back.", stderr);
    for (int c = std::getchar(); c != EOF && c != '\n';) c = std::getchar();
  }
}

int interpret(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 2 && first == "--version") {
    std::printf("movirak-command %s\n", std::string(movirakVersion).c_str());
    return finishStandardOutput("movirak-command");
  }
  if (argc == 2 && (first == "/?" || asksForHelp(first))) {
    std::fputs(help, stdout);
    return finishStandardOutput("movirak-command");
  }
  if (argc < 2) return commandLineProblem("movirak-command", "missing /C COMMAND");
  if (!equalsIgnoringAsciiCase(first, "/C")) {
    return commandLineProblem("movirak-command", first.size() > 1 && (first[0] == '-' || first[0] == '/')
                                                      ? "unrecognized option '" + first + "'"
                                                      : "a command line comes after /C, not '" + first + "'");
  }
  if (argc < 3) return commandLineProblem("movirak-command", "missing the command line after /C");
  std::string text = argv[2];
  for (int i = 3; i < argc; ++i) text += std::string(" ") + argv[i];

  auto parsed = parseCommandLine(text);
  if (const ParseError* error = std::get_if<ParseError>(&parsed)) {
    std::fprintf(stderr, "%s\n", error->message.c_str());
    return 1;
  }
  const CommandLine& line = std::get<CommandLine>(parsed);

  UniqueFd input, output;
  if (line.input && !(input = openRedirection(*line.input, false, false))) {
    std::fputs("File not found\n", stderr);
    return 1;
  }
  if (line.output && !(output = openRedirection(*line.output, true, line.append))) {
    const int error = errno;
    std::fputs("File creation error\n", stderr);
    return equalsIgnoringAsciiCase(line.command, "DIR") ? static_cast<int>(dirStatusForWriteError(error)) : 1;
  }
  if (line.command.empty()) return 0;
  if (equalsIgnoringAsciiCase(line.command, "DIR")) return runDir(line, output.get());

  const char* path = std::getenv("PATH");
  const auto program = findProgram(line.command, path ? path : "", ownAndInstalledFolders(programsFromInterpreter, interpreterFolder));
  if (!program) {
    std::fputs("Bad command or file name\n", stderr);
    keepTheMessageUnderThePicker();
    return 1;
  }
  const int status = runProgram(*program, line.arguments, input.get(), output.get());
  // 126 and 127: it could not start, or its loader could not (out of memory,
  // a library missing), and said why.
  if (status == 126 || status == 127) keepTheMessageUnderThePicker();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  movirak::openClosedStandardDescriptors();
  try {
    return interpret(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "movirak-command: %s\n", error.what());
    return 1;
  }
}
