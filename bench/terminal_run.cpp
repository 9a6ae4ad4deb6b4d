#include "terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <thread>

namespace movirak::bench {

TerminalRun runInTerminal(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                          int rows, int columns, const std::string& mark, const Reader& reader) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::string> variables;
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  std::vector<char*> envp, args;
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  // Through the helper that reads the program's own peak memory.
  const std::string peakFile = "/tmp/movirak-peak-" + std::to_string(getpid());
  std::vector<std::string> words = {MOVIRAK_PEAK_MEMORY, peakFile};
  words.insert(words.end(), argv.begin(), argv.end());
  for (auto& w : words) args.push_back(w.data());
  args.push_back(nullptr);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // Cells of 8 x 16 pixels, which graphics protocols size pictures by.
  size.ws_xpixel = static_cast<unsigned short>(columns * 8);
  size.ws_ypixel = static_cast<unsigned short>(rows * 16);
  // posix_spawn rather than fork, so that the peak memory wait4 reports is
  // the program's own, not that of a copy of this benchmark.
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {};
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  const std::string terminal = ptsname(master);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opened after setsid, the terminal becomes the program's controlling one.
  posix_spawn_file_actions_addopen(&actions, 0, terminal.c_str(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  const auto start = Clock::now();
  pid_t pid = -1;
  const int error = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  TerminalRun run;
  if (error != 0) {
    close(master);
    close(slave);
    return run;
  }
  // Held until the program has the terminal open, then only the program holds it.
  close(slave);
  const auto seconds = [&](Clock::time_point t) { return std::chrono::duration<double>(t - start).count(); };
  std::string tail;  // the end of the last read, for a mark split across reads
  std::string queryTail;  // the same for the device attributes query
  const auto term = environment.find("TERM");
  const bool kitty = term != environment.end() && term->second == "xterm-kitty";
  char buffer[1 << 16];
  const std::size_t chunk = reader.chunk > 0 ? std::min(reader.chunk, sizeof buffer) : sizeof buffer;
  while (true) {
    if (reader.pause.count() > 0) std::this_thread::sleep_for(reader.pause);
    const ssize_t n = read(master, buffer, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO: the program and its children have closed the terminal
    run.bytes += static_cast<std::size_t>(n);
    // Answered at once, as the terminal TERM names does: a program that
    // asks waits no longer than a real terminal makes it. A kitty says its
    // graphics work before its device attributes, every other one only the latter.
    const std::string read(buffer, static_cast<std::size_t>(n));
    const std::string asked = queryTail + read;
    for (std::size_t at = asked.find("\x1b[c"); at != std::string::npos; at = asked.find("\x1b[c", at + 1)) {
      const std::string_view answer = kitty ? "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c" : "\x1b[?1;2c";
      [[maybe_unused]] const ssize_t answered = write(master, answer.data(), answer.size());
    }
    queryTail = asked.substr(asked.size() - std::min<std::size_t>(asked.size(), 2));
    if (mark.empty()) continue;
    std::string text = tail + std::string(buffer, static_cast<std::size_t>(n));
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + mark.size())) {
      if (at + mark.size() <= tail.size()) continue;  // counted last time
      ++run.marks;
      const double now = seconds(Clock::now());
      if (run.firstMarkSeconds < 0) run.firstMarkSeconds = now;
      run.lastMarkSeconds = now;
    }
    tail = text.substr(text.size() > mark.size() ? text.size() - mark.size() + 1 : 0);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.wallSeconds = seconds(Clock::now());
  close(master);
  const auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  run.cpuSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
  if (FILE* in = std::fopen(peakFile.c_str(), "r")) {
    if (std::fscanf(in, "%ld", &run.peakKilobytes) != 1) run.peakKilobytes = 0;
    std::fclose(in);
  }
  std::remove(peakFile.c_str());
  return run;
}

}  // namespace movirak::bench
