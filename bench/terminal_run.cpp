#include "terminal_run.h"

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace movirak::bench {

TerminalRun runInTerminal(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                          int rows, int columns, const std::string& mark) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::string> variables;
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  std::vector<char*> envp, args;
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = argv;
  for (auto& w : words) args.push_back(w.data());
  args.push_back(nullptr);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // Cells of 8 x 16 pixels, which graphics protocols size pictures by.
  size.ws_xpixel = static_cast<unsigned short>(columns * 8);
  size.ws_ypixel = static_cast<unsigned short>(rows * 16);
  int master = -1;
  const auto start = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  TerminalRun run;
  if (pid < 0) return run;
  const auto seconds = [&](Clock::time_point t) { return std::chrono::duration<double>(t - start).count(); };
  std::string tail;  // the end of the last read, for a mark split across reads
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO: the program and its children have closed the terminal
    run.bytes += static_cast<std::size_t>(n);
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
  run.peakKilobytes = usage.ru_maxrss;
  return run;
}

}  // namespace movirak::bench
