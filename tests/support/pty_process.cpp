/*
 * Spawns a program on the slave side of a pseudo-terminal and plays the terminal on the master
 * side. Every read of the master goes through pump, which hands the bytes to the callback and the
 * emulated screen and sends back replies to terminal queries. Nothing runs in the background, so
 * output moves and queries are answered only while a caller is in one of the reading waits. The
 * waits also reap the process with wait4; exited_ records it, because status and usage can be
 * collected just once.
 */
#include "support/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace movirak::testing {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

PtyProcess::PtyProcess(const LaunchOptions& options)
    : screen_(options.rows, options.columns),
      answersDeviceAttributes_(options.answersDeviceAttributes),
      answersKittyKeyboard_(options.answersKittyKeyboard),
      answersKittyGraphics_(options.answersKittyGraphics),
      emulates_(options.emulates),
      onOutput_(options.onOutput),
      hasAlternateScreen_(options.hasAlternateScreen),
      readChunk_(options.readChunk),
      readPause_(options.readPause) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  // Pixel sizes are whole-window totals: 80 columns of 10-pixel cells report 800. A cell size of 0
  // reports 0.
  size.ws_xpixel = static_cast<unsigned short>(options.columns * options.cellWidth);
  size.ws_ypixel = static_cast<unsigned short>(options.rows * options.cellHeight);
  std::map<std::string, std::string> variables = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  for (const auto& [name, value] : options.environment) variables[name] = value;
  std::vector<std::string> environment;
  for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
  // The pointers refer into the strings, so they are taken only once the vector is complete; a
  // later push_back could move the strings and leave them dangling. The same goes for argv below.
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {options.program};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  const std::string terminal = ptsname(master_);
  int input[2] = {-1, -1};
  if (options.pipedInput && pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A new session starts without a controlling terminal, which lets the open below supply one.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opened after setsid, the terminal becomes the program's controlling one.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal.c_str(), O_RDWR, 0);
  // File actions run in the order added. Output and errors are copied from the terminal on
  // descriptor 0 before a pipe may replace it there.
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
  if (options.pipedInput) posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  // The program starts with the three standard descriptors only, as from
  // a shell, whatever the test runner left open.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // posix_spawn returns the error number itself, hence strerror(error) and not errno. The actions
  // run before the exec, so a relative program path is resolved from workingDirectory.
  const int error = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) throw std::runtime_error("cannot start " + options.program + ": " + std::strerror(error));
  if (options.pipedInput) {
    close(input[0]);
    std::string_view rest = *options.pipedInput;
    while (!rest.empty()) {
      const ssize_t n = write(input[1], rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // Closing the last write end gives the program end of file after the final byte.
    close(input[1]);
  }
  // Non-blocking from here on: a full terminal makes write return EAGAIN, which send handles by
  // trying again.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProcess::~PtyProcess() {
  // Once reaped, the pid may belong to another process, so it is signalled only while exited_ is
  // false.
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

// Writes can be partial, so it loops until all is taken. Any error other than EINTR or EAGAIN
// drops the rest, as after hangUp, when the descriptor is -1.
void PtyProcess::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    }
  }
}

void PtyProcess::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  screen_.resize(rows, columns);
  // Setting a changed size makes the kernel send SIGWINCH to the foreground process group.
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtyProcess::hangUp() {
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  // The -1 keeps the destructor from closing the descriptors again and makes pump return false at
  // once.
  slave_ = master_ = -1;
}

// Walks /proc with a stack, so a process is listed after its parent: if 10 has children 11 and 12,
// and 12 has 13, the result is 11, 12, 13. A process already gone has no file to read and adds
// nothing.
std::vector<pid_t> PtyProcess::descendants() const {
  std::vector<pid_t> found;
  std::vector<pid_t> parents = {pid_};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    for (pid_t child; children >> child;) {
      found.push_back(child);
      parents.push_back(child);
    }
  }
  return found;
}

// Does one poll and at most one read. True means bytes arrived, so callers can loop on it until
// the output runs dry.
bool PtyProcess::pump(std::chrono::milliseconds timeout) {
  if (master_ < 0) return false;
  pollfd fd{master_, POLLIN, 0};
  const int ready = poll(&fd, 1, static_cast<int>(timeout.count()));
  if (ready <= 0) return false;
  if (readPause_.count() > 0) std::this_thread::sleep_for(readPause_);
  char buffer[65536];
  const ssize_t n = read(master_, buffer, readChunk_ > 0 ? std::min(readChunk_, sizeof buffer) : sizeof buffer);
  if (n > 0) {
    const std::string_view bytes(buffer, static_cast<std::size_t>(n));
    if (onOutput_) onOutput_(bytes);
    if (emulates_) feedScreen(bytes);
    if (emulates_) recent_.append(bytes);
    // The questions this terminal answers, in the order they were asked.
    const std::string seen = tail_ + std::string(bytes);
    std::vector<std::pair<std::size_t, std::string_view>> answers;
    const auto answer = [&](std::string_view query, std::string_view reply) {
      for (std::size_t at = seen.find(query); at != std::string::npos; at = seen.find(query, at + 1)) {
        // A question wholly in the bytes kept from the last read was answered then.
        if (at + query.size() > tail_.size()) answers.emplace_back(at, reply);
      }
    };
    if (answersKittyGraphics_) answer("\x1b_Gi=31,", "\x1b_Gi=31;OK\x1b\\");
    if (answersDeviceAttributes_) answer("\x1b[c", "\x1b[?1;2c");
    if (answersKittyKeyboard_) answer("\x1b[?u", "\x1b[?0u");
    // Queries were searched for kind by kind; sorting by position restores the order the program
    // asked in.
    std::sort(answers.begin(), answers.end());
    for (const auto& [at, reply] : answers) send(reply);
    // The graphics query is the longest, at 8 bytes. Keeping 7 holds any unfinished query whole; a
    // longer query added above needs a larger number here.
    constexpr std::size_t longestQuery = 8;
    tail_ = seen.substr(seen.size() - std::min(seen.size(), longestQuery - 1));
    return true;
  }
  // EIO: every slave descriptor is closed, the program and its children are gone.
  return false;
}

void PtyProcess::feedScreen(std::string_view bytes) {
  if (hasAlternateScreen_) {
    screen_.feed(bytes);
    return;
  }
  std::string text = std::exchange(heldForScreen_, std::string()) + std::string(bytes);
  for (const std::string_view ignored : {"\x1b[?1049h", "\x1b[?1049l"}) {
    for (std::size_t at = text.find(ignored); at != std::string::npos; at = text.find(ignored, at)) {
      text.erase(at, ignored.size());
    }
  }
  // A switch split across reads is held until the rest comes.
  constexpr std::string_view start = "\x1b[?1049";
  // Tries the longest prefix first. Text ending in ESC [ ? 1 0 matches at keep 5, so those five
  // bytes wait for the next read and the rest is fed now.
  for (std::size_t keep = std::min(text.size(), start.size()); keep > 0; --keep) {
    if (start.substr(0, keep) == std::string_view(text).substr(text.size() - keep)) {
      heldForScreen_ = text.substr(text.size() - keep);
      text.resize(text.size() - keep);
      break;
    }
  }
  screen_.feed(text);
}

bool PtyProcess::waitUntil(const std::function<bool(EmulatedTerminal&)>& condition,
                           std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!condition(screen_)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    // Waiting in slices of at most 100 ms lets the loop notice the process ending well before the
    // deadline.
    if (!pump(std::min(left, std::chrono::milliseconds(100)))) {
      if (!exited_ && wait4(pid_, &status_, WNOHANG, &usage_) == pid_) exited_ = true;
      // Output the program wrote just before it ended may still be waiting.
      if (exited_ && !pump(std::chrono::milliseconds(0))) return condition(screen_);
    }
  }
  return true;
}

bool PtyProcess::waitForText(int row, const std::string& text, std::chrono::milliseconds timeout) {
  return waitUntil([&](EmulatedTerminal& s) { return s.rowText(row).find(text) != std::string::npos; }, timeout);
}

bool PtyProcess::waitForEnd(std::chrono::milliseconds timeout, bool reading) {
  const auto deadline = Clock::now() + timeout;
  // A pidfd turns readable the moment the process ends, so the wait adds no delay of its own.
  const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  while (!exited_ && Clock::now() <= deadline) {
    // poll skips negative descriptors. That leaves the output unread when reading is false, and if
    // no pidfd could be opened the 5 ms timeout still paces the wait4 checks.
    pollfd fds[2] = {{reading ? master_ : -1, POLLIN, 0}, {pidFd, POLLIN, 0}};
    poll(fds, 2, 5);
    if (fds[0].revents & POLLIN) pump(std::chrono::milliseconds(0));
    if (wait4(pid_, &status_, WNOHANG, &usage_) == pid_) exited_ = true;
  }
  if (pidFd >= 0) close(pidFd);
  return exited_;
}

std::optional<int> PtyProcess::waitExit(std::chrono::milliseconds timeout) {
  if (!waitForEnd(timeout, true)) return std::nullopt;
  // The process may end with output still buffered, so it is drained before returning. The result
  // is a raw wait status: exit code 3 comes back as 768, to be taken apart with WIFEXITED and
  // WEXITSTATUS.
  while (pump(std::chrono::milliseconds(0))) {
  }
  return status_;
}

std::optional<int> PtyProcess::waitExitUnread(std::chrono::milliseconds timeout) {
  if (!waitForEnd(timeout, false)) return std::nullopt;
  return status_;
}

std::size_t PtyProcess::unreadOutput() const {
  int count = 0;
  // A closed terminal or a failed query counts as 0, the same as nothing waiting.
  if (master_ < 0 || ioctl(master_, FIONREAD, &count) != 0) return 0;
  return static_cast<std::size_t>(count);
}

void PtyProcess::readAvailable() {
  while (pump(std::chrono::milliseconds(0))) {
  }
}

// Empties the buffer as it returns it. Nothing gathers there when emulates is off.
std::string PtyProcess::takeOutput() { return std::exchange(recent_, std::string()); }

termios PtyProcess::lineSettings() const {
  termios settings{};
  tcgetattr(slave_, &settings);
  return settings;
}

// Asked through the master, because the slave is not this process's controlling terminal and would
// refuse with ENOTTY.
pid_t PtyProcess::foregroundGroup() const { return tcgetpgrp(master_); }

std::string dump(const EmulatedTerminal& screen) {
  std::string out;
  for (int row = 1; row <= screen.rows(); ++row) {
    out += "row " + std::to_string(row) + ": " + screen.rowText(row) + "\n";
  }
  return out;
}

}  // namespace movirak::testing
