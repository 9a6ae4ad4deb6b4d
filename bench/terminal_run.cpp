#include "terminal_run.h"

#include <unistd.h>

#include <cstdio>

#include "support/pty_process.h"

namespace movirak::bench {

TerminalRun runInTerminal(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                          int rows, int columns, const std::string& mark, const Reader& reader) {
  using Clock = std::chrono::steady_clock;
  // Through the helper that reads the program's own peak memory.
  const std::string peakFile = "/tmp/movirak-peak-" + std::to_string(getpid());
  testing::LaunchOptions options;
  options.program = MOVIRAK_PEAK_MEMORY;
  options.arguments = {peakFile};
  options.arguments.insert(options.arguments.end(), argv.begin(), argv.end());
  options.environment = environment;
  options.rows = rows;
  options.columns = columns;
  // Cells of 8 x 16 pixels, which graphics protocols size pictures by.
  options.cellWidth = 8;
  options.cellHeight = 16;
  // Answered at once, as the terminal TERM names does: a program that
  // asks waits no longer than a real terminal makes it. A kitty says its
  // graphics work before its device attributes, every other one only the latter.
  const auto term = environment.find("TERM");
  options.answersKittyGraphics = term != environment.end() && term->second == "xterm-kitty";
  options.readChunk = reader.chunk;
  options.readPause = reader.pause;
  options.emulates = false;

  TerminalRun run;
  const auto start = Clock::now();
  const auto seconds = [&](Clock::time_point t) { return std::chrono::duration<double>(t - start).count(); };
  std::string tail;  // the end of the last read, for a mark split across reads
  options.onOutput = [&](std::string_view bytes) {
    run.bytes += bytes.size();
    if (mark.empty()) return;
    const std::string text = tail + std::string(bytes);
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + mark.size())) {
      if (at + mark.size() <= tail.size()) continue;  // counted last time
      ++run.marks;
      const double now = seconds(Clock::now());
      if (run.firstMarkSeconds < 0) run.firstMarkSeconds = now;
      run.lastMarkSeconds = now;
    }
    tail = text.substr(text.size() > mark.size() ? text.size() - mark.size() + 1 : 0);
  };
  testing::PtyProcess process(options);
  if (!process.waitExit(std::chrono::minutes(10))) return run;
  run.wallSeconds = seconds(Clock::now());
  const auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  run.cpuSeconds = toSeconds(process.usage().ru_utime) + toSeconds(process.usage().ru_stime);
  if (FILE* in = std::fopen(peakFile.c_str(), "r")) {
    if (std::fscanf(in, "%ld", &run.peakKilobytes) != 1) run.peakKilobytes = 0;
    std::fclose(in);
  }
  std::remove(peakFile.c_str());
  return run;
}

}  // namespace movirak::bench
