// The real programs on a terminal that reads slowly or not at all: a key,
// SIGTERM and SIGHUP still end them, and the terminal is put back.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "e2e/picker_session.h"
#include "fli/fli_encoder.h"
#include "support/run_process.h"

namespace movirak {
namespace {

using testing::EmulatedTerminal;
using testing::LaunchOptions;
using testing::PtyProcess;
using testing::TempDir;

// Noise in every pixel of every frame, in 24-bit colour over 200 x 60
// cells: each frame is some hundred kilobytes, far more than the kernel
// holds for a terminal, so a terminal that stops reading stalls the frame.
void writeNoise(const TempDir& dir, const std::string& name, int frames) {
  std::vector<fli::Picture> pictures;
  std::uint32_t seed = 12345;
  for (int f = 0; f < frames; ++f) {
    fli::Picture picture{320, 200, std::vector<std::uint8_t>(320 * 200), {}};
    for (int i = 0; i < 256; ++i) {
      picture.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                                      static_cast<std::uint8_t>(i * 7)};
    }
    for (std::uint8_t& pixel : picture.pixels) {
      seed = seed * 1664525u + 1013904223u;
      pixel = static_cast<std::uint8_t>(seed >> 24);
    }
    pictures.push_back(std::move(picture));
  }
  dir.write(name, fli::encodeFlc(pictures, 20));
}

LaunchOptions heavyTerminal(const std::string& program, std::vector<std::string> arguments, const TempDir& dir) {
  LaunchOptions options;
  options.program = program;
  options.arguments = std::move(arguments);
  options.workingDirectory = dir.path().string();
  options.environment = {{"COLORTERM", "truecolor"}};
  options.rows = 60;
  options.columns = 200;
  return options;
}

// Waits, reading nothing, until the program's output has filled the
// terminal's line buffer: it is writing a frame the terminal will not take.
bool stalled(PtyProcess& p) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (p.unreadOutput() < 2048) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    poll(nullptr, 0, 5);
  }
  return true;
}

struct Ending {
  const char* what;
  std::function<void(PtyProcess&)> act;
  int signal;  // that ends the program, or 0 for an exit with status 0
};

const std::vector<Ending> endings = {
    {"q", [](PtyProcess& p) { p.send("q"); }, 0},
    {"SIGTERM", [](PtyProcess& p) { kill(p.pid(), SIGTERM); }, SIGTERM},
    {"SIGHUP", [](PtyProcess& p) { kill(p.pid(), SIGHUP); }, SIGHUP},
};

void expectEndedAs(const std::optional<int>& status, int signal) {
  ASSERT_TRUE(status.has_value()) << "still running on a stalled terminal";
  if (signal == 0) {
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  } else {
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal);
  }
}

// Once the terminal reads again, it gets the way back to its ordinary state.
void expectPutBack(PtyProcess& p) {
  EXPECT_NE(p.lineSettings().c_lflag & ICANON, 0u);
  EXPECT_NE(p.lineSettings().c_lflag & ECHO, 0u);
  ASSERT_TRUE(p.waitExit().has_value());
  EXPECT_FALSE(p.screen().altScreen());
  EXPECT_TRUE(p.screen().cursorVisible());
}

// A crash too: its handler's restore never waits on the terminal.
TEST(StalledTerminal, ThePlayerEndsOnAKeyOrASignalAndPutsTheTerminalBack) {
  TempDir dir;
  writeNoise(dir, "NOISE.FLC", 3);
  std::vector<Ending> all = endings;
  all.push_back({"SIGABRT", [](PtyProcess& p) { kill(p.pid(), SIGABRT); }, SIGABRT});
  for (const Ending& ending : all) {
    SCOPED_TRACE(ending.what);
    PtyProcess p(heavyTerminal(testing::binDir + "/quickfli", {"NOISE.FLC"}, dir));
    ASSERT_TRUE(stalled(p));
    ending.act(p);
    expectEndedAs(p.waitExitUnread(), ending.signal);
    expectPutBack(p);
  }
}

// Where the terminal cannot be opened again (a container without its
// device, no /proc), the player writes to the descriptor it shares with the
// shell, which blocks: a key still ends it on a stalled terminal.
TEST(StalledTerminal, ThePlayerOnItsSharedDescriptorEndsOnAKey) {
  if (MOVIRAK_SANITIZED) GTEST_SKIP() << "the sanitizers' runtime needs the /proc this test hides";
  const std::string hide = "mount -t tmpfs tmpfs /dev/pts && mount -t tmpfs tmpfs /proc";
  if (testing::runProcess("/usr/bin/unshare", {"--mount", "--propagation", "private", "/bin/sh", "-c", hide}, "/", {})
          .exitCode != 0) {
    GTEST_SKIP() << "no mount namespace to hide the terminal's device in";
  }
  TempDir dir;
  writeNoise(dir, "NOISE.FLC", 3);
  PtyProcess p(heavyTerminal(
      "/usr/bin/unshare",
      {"--mount", "--propagation", "private", "/bin/sh", "-c", hide + " && exec \"$0\" \"$@\"",
       testing::binDir + "/quickfli", "NOISE.FLC"},
      dir));
  ASSERT_TRUE(stalled(p));
  p.send("q");
  expectEndedAs(p.waitExitUnread(), 0);
  expectPutBack(p);
}

// The way out on a stalled terminal throws away what it has not taken
// (tcflush) and cancels the sequence cut short (CAN) before its own bytes:
// once it reads again, it gets those and no more than the kernel had
// already passed on, a few kilobytes, not the rest of the frame.
TEST(StalledTerminal, TheWayOutThrowsTheStalledFrameAwayAndCancelsItsSequence) {
  TempDir dir;
  writeNoise(dir, "NOISE.FLC", 3);
  PtyProcess p(heavyTerminal(testing::binDir + "/quickfli", {"NOISE.FLC"}, dir));
  ASSERT_TRUE(stalled(p));
  p.takeOutput();
  p.send("q");
  expectEndedAs(p.waitExitUnread(), 0);
  ASSERT_TRUE(p.waitExit().has_value());
  const std::string after = p.takeOutput();
  EXPECT_LT(after.size(), 8192u) << "the frame the terminal had not taken still came";
  const std::size_t cancel = after.find('\x18');
  ASSERT_NE(cancel, std::string::npos) << "no CAN";
  EXPECT_LT(cancel, after.find("\x1b[?1049l")) << "CAN before the way back";
}

// The player killed outright while the terminal is stalled leaves its
// modes on; the picker's repair of them waits behind the stall, and the way
// out, which throws the stalled bytes away, sends it again. The terminal is
// given back whole: the main screen, synchronized output off, the keyboard
// mode not left pushed.
TEST(StalledTerminal, AKilledPlayersModesAreRepairedWhateverTheWayOutThrowsAway) {
  testing::PickerSession session;
  writeNoise(session.animations, "NOISE.FLI", 3);
  LaunchOptions options = heavyTerminal(testing::binDir + "/movirak", {}, session.animations);
  options.answersKittyKeyboard = true;
  std::string all;
  options.onOutput = [&](std::string_view bytes) { all.append(bytes); };
  PtyProcess p(options);
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal& s) { return testing::menuShown(s) && all.find("\x1b[>1u") != std::string::npos; }))
      << dump(p.screen());
  p.send("\r");
  ASSERT_TRUE(stalled(p));
  const std::vector<pid_t> run = p.descendants();
  ASSERT_EQ(run.size(), 2u);
  ASSERT_EQ(kill(run.back(), SIGKILL), 0);
  // The menu is back, as far as the picker knows, behind the stall: it has
  // no child left and waits for a key.
  const auto waitingForAKey = [&] {
    std::ifstream wchan("/proc/" + std::to_string(p.pid()) + "/wchan");
    std::string where;
    std::getline(wchan, where);
    return p.descendants().empty() && where.find("poll") != std::string::npos;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!waitingForAKey() && std::chrono::steady_clock::now() < deadline) poll(nullptr, 0, 5);
  ASSERT_TRUE(waitingForAKey());
  p.send("\x1b[27u");
  expectEndedAs(p.waitExitUnread(), 0);
  ASSERT_TRUE(p.waitExit().has_value());
  EXPECT_FALSE(p.screen().altScreen());
  EXPECT_TRUE(p.screen().cursorVisible());
  const auto count = [&](std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1)) ++n;
    return n;
  };
  // A push the kernel held when it was thrown away may or may not have
  // reached the terminal: it is popped all the same, as a pop too many only
  // empties the stack, where one too few would leave the shell's keys changed.
  EXPECT_GE(count("\x1b[<u"), count("\x1b[>1u")) << "the keyboard mode is left pushed";
  const std::size_t syncOn = all.rfind("\x1b[?2026h"), syncOff = all.rfind("\x1b[?2026l");
  EXPECT_TRUE(syncOn == std::string::npos || (syncOff != std::string::npos && syncOff > syncOn)) << "left synchronized";
}

// Where the terminal's device cannot be seen by name (a container; here
// /dev/pts covered in a mount namespace of its own), the player still never
// waits on a stalled terminal.
TEST(StalledTerminal, WithoutTheTerminalsNameAKeyOrASignalStillEndsThePlayer) {
  const auto probe = testing::runProcess("/usr/bin/unshare", {"-m", "sh", "-c", "mount -t tmpfs none /dev/pts"}, "/",
                                         {{"PATH", "/usr/bin:/bin"}});
  if (probe.exitCode != 0) GTEST_SKIP() << "no mount namespace to hide /dev/pts in: " << probe.errors;
  TempDir dir;
  writeNoise(dir, "NOISE.FLC", 3);
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.what);
    LaunchOptions options = heavyTerminal("/usr/bin/unshare", {}, dir);
    options.arguments = {"-m", "sh", "-c", "mount -t tmpfs none /dev/pts && exec \"$0\" NOISE.FLC",
                         testing::binDir + "/quickfli"};
    PtyProcess p(options);
    ASSERT_TRUE(stalled(p));
    ending.act(p);
    expectEndedAs(p.waitExitUnread(), ending.signal);
    expectPutBack(p);
  }
}

// The picker passes the signal on and ends; a key ends the player, and the
// menu comes back once the terminal reads again.
TEST(StalledTerminal, ThePickerAndItsPlayerEndAndTheMenuComesBack) {
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.what);
    testing::PickerSession session;
    writeNoise(session.animations, "NOISE.FLI", 3);
    PtyProcess p(heavyTerminal(testing::binDir + "/movirak", {}, session.animations));
    ASSERT_TRUE(p.waitUntil(testing::menuShown)) << dump(p.screen());
    p.send("\r");
    ASSERT_TRUE(stalled(p));
    const std::vector<pid_t> run = p.descendants();
    ending.act(p);
    if (ending.signal == 0) {
      ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal& s) {
        return testing::menuShown(s) && !s.altScreen() && p.descendants().empty();
      })) << dump(p.screen());
      p.send("\x1b");
    }
    expectEndedAs(ending.signal == 0 ? p.waitExit() : p.waitExitUnread(), ending.signal);
    for (const pid_t pid : run) EXPECT_TRUE(testing::processEnded(pid)) << "process " << pid << " is left behind";
    expectPutBack(p);
  }
}

// Read a kilobyte each tenth of a second, a frame takes half a minute to go
// out: a key still ends the player at once.
TEST(SlowTerminal, AKeyEndsThePlayerWithoutWaitingForTheFrame) {
  TempDir dir;
  writeNoise(dir, "NOISE.FLC", 3);
  LaunchOptions options = heavyTerminal(testing::binDir + "/quickfli", {"NOISE.FLC"}, dir);
  options.readChunk = 1024;
  options.readPause = std::chrono::milliseconds(100);
  PtyProcess p(options);
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& s) { return s.altScreen(); }));
  p.send("q");
  expectEndedAs(p.waitExit(), 0);
  EXPECT_FALSE(p.screen().altScreen());
  EXPECT_TRUE(p.screen().cursorVisible());
}

// A frame that goes out in many pieces arrives whole. The status line
// comes after the picture, so its arrival means the picture's; and noise
// leaves no cell of the picture in the terminal's default colours.
TEST(SlowTerminal, EveryFrameArrivesWhole) {
  TempDir dir;
  writeNoise(dir, "STILL.FLC", 1);
  LaunchOptions options = heavyTerminal(testing::binDir + "/quickfli", {"--status", "STILL.FLC"}, dir);
  options.readChunk = 4096;
  options.readPause = std::chrono::milliseconds(1);
  PtyProcess p(options);
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& s) { return s.rowText(s.rows()).rfind("frame 1/1", 0) == 0; },
                          std::chrono::seconds(20)))
      << dump(p.screen());
  const EmulatedTerminal& s = p.screen();
  const int middle = s.rows() / 2;
  int left = 1, right = s.columns();
  while (left < right && s.exactColour(middle, left, false) == -1) ++left;
  while (right > left && s.exactColour(middle, right, false) == -1) --right;
  ASSERT_GT(right - left, s.columns() / 2) << "the picture takes most of the row";
  int blanks = 0;
  for (int row = 1; row < s.rows(); ++row) {
    for (int column = left; column <= right; ++column) blanks += s.exactColour(row, column, false) == -1;
  }
  EXPECT_EQ(blanks, 0) << "cells of the picture never arrived";
  p.send("q");
  expectEndedAs(p.waitExit(), 0);
}

// A terminal slower than the animation gets the newest frame each time it
// has taken the last, never a queue of old ones: the frame numbers it sees
// jump ahead by the frames that could not go out in their time.
TEST(SlowTerminal, FramesThatCannotGoOutInTimeAreDropped) {
  TempDir dir;
  writeNoise(dir, "NOISE.FLC", 40);  // 50 frames a second
  LaunchOptions options = heavyTerminal(testing::binDir + "/quickfli", {"--status", "NOISE.FLC"}, dir);
  options.rows = 25;
  options.columns = 80;
  options.readChunk = 4096;
  options.readPause = std::chrono::milliseconds(20);
  PtyProcess p(options);
  std::vector<int> seen;
  ASSERT_TRUE(p.waitUntil(
      [&](EmulatedTerminal& s) {
        const std::string line = s.rowText(s.rows());
        if (line.rfind("frame ", 0) == 0) {
          const int number = std::stoi(line.substr(6));
          if (seen.empty() || seen.back() != number) seen.push_back(number);
        }
        return seen.size() >= 6;
      },
      std::chrono::seconds(30)))
      << dump(p.screen());
  int jumps = 0;
  for (std::size_t i = 1; i < seen.size(); ++i) jumps += (seen[i] - seen[i - 1] + 40) % 40 > 1;
  EXPECT_GT(jumps, 0) << "every frame was queued, however late";
  p.send("q");
  expectEndedAs(p.waitExit(), 0);
}

}  // namespace
}  // namespace movirak
