#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace movirak::bench {

// One whole run of a program in a pseudo-terminal of the given size, its
// output read as fast as it comes and only counted, not interpreted.
struct TerminalRun {
  double cpuSeconds = 0;      // user + system, from wait4
  long peakKilobytes = 0;     // resident, the program's own
  std::size_t bytes = 0;      // written to the terminal
  std::size_t marks = 0;      // times the output held the mark asked for
  double firstMarkSeconds = -1;  // from the start to the first mark
  double lastMarkSeconds = -1;
  double wallSeconds = 0;     // from the start to the end
};

// A terminal that takes its output slowly: at most chunk bytes a read
// (0: as much as there is), after a pause.
struct Reader {
  std::size_t chunk = 0;
  std::chrono::milliseconds pause{0};
};

// Runs argv with exactly the environment given; mark is a byte string to
// count and time in the output (a frame's opening sequence, say).
TerminalRun runInTerminal(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                          int rows, int columns, const std::string& mark, const Reader& reader = {});

}  // namespace movirak::bench
