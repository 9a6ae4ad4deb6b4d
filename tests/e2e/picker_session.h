#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/pty_process.h"
#include "support/temp_dir.h"

namespace movirak::testing {

inline const std::string binDir = MOVIRAK_BIN_DIR;

// A folder of animations and a place for stand-in programs, with the real
// movirak started in a pseudo-terminal on them.
class PickerSession {
 public:
  PickerSession() = default;

  void addFiles(const std::vector<std::string>& names) const {
    for (const auto& name : names) animations.write(name, "");
  }

  // A stand-in program among the tools: a shell script of that name and
  // body; its path.
  std::string script(const std::string& name, const std::string& body) const {
    const std::string path = tools.file(name);
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }
  // The line a stand-in COMSPEC begins with: it logs the command line it got.
  std::string logsItsCommand() const { return "printf '%s\\n' \"$2\" >> '" + logPath() + "'\n"; }

  // A COMSPEC that logs each command line it gets, optionally waits for a
  // line typed on the terminal, then hands a listing to the real interpreter;
  // every other command (the player) is only logged.
  std::string recordingComspec(bool waitForLine = false) const {
    return script("comspec", logsItsCommand() + (waitForLine ? "read line\n" : "") + "case \"$2\" in DIR*) exec '" +
                                 binDir + "/movirak-command' \"$@\";; esac\n");
  }

  // A COMSPEC that only writes listing into "~".
  std::string listingComspec(const std::string& listing) const {
    tools.write("listing", listing);
    return script("comspec",
                  logsItsCommand() + "case \"$2\" in DIR*) cat '" + tools.file("listing") + "' > '~';; esac\n");
  }

  std::string logPath() const { return tools.file("log"); }
  std::vector<std::string> loggedCommands() const {
    std::vector<std::string> lines;
    std::ifstream in(logPath());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Runs movirak under a shell that records the terminal's line settings
  // before and after it, since a terminal cannot be read once its session ends.
  PtyProcess& start(LaunchOptions options = {}) {
    options.program = "/bin/sh";
    options.arguments = {"-c",
                         "stty -g 2>/dev/null > '" + tools.file("before") + "'; \"$0\"; status=$?; stty -g 2>/dev/null > '" +
                             tools.file("after") + "'; exit $status",
                         binDir + "/movirak"};
    options.workingDirectory = animations.path().string();
    process = std::make_unique<PtyProcess>(options);
    return *process;
  }

  // The menu, then Enter: the animation under the bar plays.
  void playFirst();
  // Esc at the menu: the picker ends, with status 0.
  void endWithEsc();

  // Sends keys that run a command, then waits for the menu drawn afresh
  // after it: its repaint begins by clearing the screen. Only then does the
  // picker read keys again (it drops those typed while the command ran).
  bool freshMenuAfter(const std::string& keys);

  // The line settings the terminal had before movirak started and after it ended.
  std::pair<std::string, std::string> lineSettings() const { return {tools.read("before"), tools.read("after")}; }

  // The pid of movirak itself, the shell's child.
  pid_t pickerPid() const {
    const std::string pid = std::to_string(process->pid());
    std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
    pid_t child = -1;
    children >> child;
    return child;
  }
  PtyProcess& startWith(const std::string& comspec) {
    LaunchOptions options;
    options.environment["COMSPEC"] = comspec;
    return start(options);
  }

  TempDir animations;
  TempDir tools;
  std::unique_ptr<PtyProcess> process;
};

// The menu drawn: title, rule, hidden cursor, the start-up boxes on rows
// 20-22 cleared away, and the bottom-right cell blue. Rows are painted top
// to bottom, so once the boxes are gone only names below row 22 can still be
// on their way; a test that looks there waits for them.
// True when some row of the screen holds text.
inline bool shows(const EmulatedTerminal& screen, const std::string& text) {
  for (int row = 1; row <= screen.rows(); ++row) {
    if (screen.rowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

inline bool menuShown(EmulatedTerminal& screen) {
  const int lastRow = std::min(screen.rows(), 25), lastColumn = std::min(screen.columns(), 80);
  const bool smaller = screen.rows() < 25 || screen.columns() < 80;
  const auto boxAt = [&](int row, int column) {
    return row <= screen.rows() && column <= screen.columns() && screen.glyph(row, column) != " " &&
           std::string("\u2554\u2557\u2551\u255a\u255d\u2550").find(screen.glyph(row, column)) != std::string::npos;
  };
  return screen.rowText(1).find("M O V I R A K") != std::string::npos &&
         screen.rowText(2).find("\u2500\u2500\u2500") != std::string::npos && !screen.cursorVisible() &&
         !boxAt(21, 24) && !boxAt(21, 28) && !boxAt(22, 50) && !boxAt(22, 55) &&
         // The last cell drawn: the screen's, or in a smaller window the size notice's.
         screen.background(lastRow, lastColumn) == (smaller ? 7 : 1);
}

// The player drawing: the alternate screen, no cursor, a picture across the middle row.
inline bool playerDrawing(EmulatedTerminal& s) {
  return s.altScreen() && !s.cursorVisible() && s.rowText(12) != std::string(static_cast<std::size_t>(s.columns()), ' ');
}

inline void PickerSession::playFirst() {
  ASSERT_TRUE(process->waitUntil(menuShown)) << dump(process->screen());
  process->send("\r");
  ASSERT_TRUE(process->waitUntil(playerDrawing)) << dump(process->screen());
}

inline void PickerSession::endWithEsc() {
  process->send("\x1b");
  const auto status = process->waitExit();
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

// The keys sent, then the menu drawn afresh: its repaint begins by clearing the screen.
inline bool freshMenuAfter(PtyProcess& process, const std::string& keys) {
  process.takeOutput();
  process.send(keys);
  std::string seen;
  return process.waitUntil([&](EmulatedTerminal& screen) {
    seen += process.takeOutput();
    return seen.find("\x1b[2J") != std::string::npos && menuShown(screen);
  });
}

inline bool PickerSession::freshMenuAfter(const std::string& keys) { return testing::freshMenuAfter(*process, keys); }

}  // namespace movirak::testing
