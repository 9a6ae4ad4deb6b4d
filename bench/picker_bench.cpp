// Times the real picker as a user meets it: start-up on 999 animations,
// highlight moves, repaints, idle cost and the way out; then its start-up
// against nnn's in the same folders, in the same run.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/pty_process.h"
#include "support/temp_dir.h"

namespace {

using namespace movirak::testing;
using Clock = std::chrono::steady_clock;

const std::string binDir = MOVIRAK_BIN_DIR;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// utime + stime of a process, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;
  long user = 0, system = 0;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool barAt(EmulatedTerminal& t, int row, int column) { return t.background(row, column) == 4; }

bool pickerSettled(EmulatedTerminal& t) { return barAt(t, 3, 1) && t.rowText(3).find("A1000") == 0; }

bool nnnSettled(EmulatedTerminal& t) {
  for (int row = 1; row <= 25; ++row) {
    if (t.rowText(row).find("A1000") != std::string::npos) return true;
  }
  return false;
}

// Start to settled screen once, in milliseconds; negative when the screen never settled.
double startOnce(const LaunchOptions& options, bool (*settled)(EmulatedTerminal&), std::string_view quit) {
  const auto started = Clock::now();
  PtyProcess p(options);
  if (!p.waitUntil(settled)) return -1;
  const double taken = milliseconds(Clock::now() - started);
  p.send(quit);
  p.waitExit();
  return taken;
}

// The picker against nnn, each started in the same folder of n empty
// animations, their runs taken in turns so that a drift of the machine's
// speed meets both alike.
void compareStartWithNnn(const std::string& pathWithPlayer) {
  constexpr int runs = 15;
  std::printf("\nstart to settled screen, best of %d taken in turns, against nnn in the same folder\n", runs);
  std::printf("%8s %12s %10s %7s\n", "files", "movirak ms", "nnn ms", "ratio");
  for (const int count : {10, 100, 999, 5000}) {
    TempDir animations, home;
    for (int i = 0; i < count; ++i) animations.write("A" + std::to_string(1000 + i) + ".FLI", "");
    LaunchOptions picker;
    picker.program = binDir + "/movirak";
    picker.workingDirectory = animations.path().string();
    picker.environment["PATH"] = pathWithPlayer;
    LaunchOptions nnn = picker;
    nnn.program = "/usr/bin/nnn";
    nnn.environment["HOME"] = home.path().string();
    double ours = 1e9, theirs = 1e9;
    for (int run = 0; run < runs && ours > 0 && theirs > 0; ++run) {
      const double a = startOnce(picker, pickerSettled, "\x1b");
      const double b = startOnce(nnn, nnnSettled, "q");
      ours = a < 0 ? a : std::min(ours, a);
      theirs = b < 0 ? b : std::min(theirs, b);
    }
    std::printf("%8d %12.1f %10.1f %6.2fx\n", count, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
  }
}

}  // namespace

int main() {
  TempDir animations, tools;
  for (int i = 0; i < 999; ++i) animations.write("A" + std::to_string(1000 + i) + ".FLI", "");
  // A player that returns at once, so a repaint can be measured on its own.
  const std::string player = tools.file("QUICKFLI");
  std::ofstream(player) << "#!/bin/sh\nexit 0\n";
  std::filesystem::permissions(player, std::filesystem::perms::owner_all);

  LaunchOptions options;
  options.program = binDir + "/movirak";
  options.workingDirectory = animations.path().string();
  options.environment["PATH"] = tools.path().string() + ":/usr/bin:/bin";

  constexpr int runs = 5;
  double startBest = 1e9, escBest = 1e9;
  std::size_t moveBytes = 0, repaintBytes = 0;
  double idleCpu = 0;
  for (int run = 0; run < runs; ++run) {
    const auto started = Clock::now();
    PtyProcess p(options);
    if (!p.waitUntil(pickerSettled)) {
      std::fprintf(stderr, "the menu never settled\n%s", dump(p.screen()).c_str());
      return 1;
    }
    startBest = std::min(startBest, milliseconds(Clock::now() - started));

    p.takeOutput();
    p.send("\x1b[C");
    p.waitUntil([](EmulatedTerminal& t) { return barAt(t, 3, 15) && !barAt(t, 3, 1); });
    moveBytes = p.takeOutput().size();

    // Enter runs the player and the menu is drawn afresh, from the clearing of the screen
    // to its last cell; only after that does the picker read keys again.
    p.send("\x1b[D");
    p.waitUntil([](EmulatedTerminal& t) { return barAt(t, 3, 1); });
    p.takeOutput();
    p.send("\r");
    std::string repaint;
    p.waitUntil([&](EmulatedTerminal& t) {
      repaint += p.takeOutput();
      const std::size_t clear = repaint.find("\x1b[2J");
      return clear != std::string::npos && t.background(25, 80) == 1 && barAt(t, 3, 1);
    });
    repaintBytes = repaint.size() - repaint.find("\x1b[2J");

    if (run == 0) {
      const double before = cpuSeconds(p.pid());
      std::this_thread::sleep_for(std::chrono::seconds(5));
      idleCpu = cpuSeconds(p.pid()) - before;
    }

    const auto escaped = Clock::now();
    p.send("\x1b");
    p.waitExit();
    escBest = std::min(escBest, milliseconds(Clock::now() - escaped));
  }
  std::printf("999 animations, 80 x 25, 16 colours, best of %d runs\n", runs);
  std::printf("start to settled menu      %8.1f ms\n", startBest);
  std::printf("bytes for a highlight move %8zu\n", moveBytes);
  std::printf("bytes for a full repaint   %8zu\n", repaintBytes);
  std::printf("CPU over 5 idle seconds    %8.2f s\n", idleCpu);
  std::printf("Esc to exit                %8.1f ms\n", escBest);

  // Where the terminal has the kitty keyboard protocol, Esc is a sequence of
  // its own and waits for no Esc delay.
  LaunchOptions kitty = options;
  kitty.answersKittyKeyboard = true;
  double kittyEscBest = 1e9;
  for (int run = 0; run < runs; ++run) {
    PtyProcess p(kitty);
    std::string seen;
    if (!p.waitUntil([&](EmulatedTerminal& t) {
          seen += p.takeOutput();
          return pickerSettled(t) && seen.find("\x1b[>1u") != std::string::npos;
        })) {
      std::fprintf(stderr, "the menu never took the kitty keyboard\n");
      return 1;
    }
    const auto escaped = Clock::now();
    p.send("\x1b[27u");
    p.waitExit();
    kittyEscBest = std::min(kittyEscBest, milliseconds(Clock::now() - escaped));
  }
  std::printf("Esc to exit, kitty keyboard %7.1f ms\n", kittyEscBest);
  compareStartWithNnn(options.environment["PATH"]);
  return 0;
}
