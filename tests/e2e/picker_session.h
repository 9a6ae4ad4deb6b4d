#pragma once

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

  // A COMSPEC that logs each command line it gets, optionally waits for a
  // line typed on the terminal, then hands a listing to the real interpreter;
  // every other command (the player) is only logged.
  std::string recordingComspec(bool waitForLine = false) const {
    const std::string script = tools.file("comspec");
    std::ofstream(script) << "#!/bin/sh\n"
                          << "printf '%s\\n' \"$2\" >> '" << logPath() << "'\n"
                          << (waitForLine ? "read line\n" : "")
                          << "case \"$2\" in DIR*) exec '" << binDir << "/movirak-command' \"$@\";; esac\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
  }

  // A COMSPEC that only writes listing into "~".
  std::string listingComspec(const std::string& listing) const {
    tools.write("listing", listing);
    const std::string script = tools.file("comspec");
    std::ofstream(script) << "#!/bin/sh\n"
                          << "printf '%s\\n' \"$2\" >> '" << logPath() << "'\n"
                          << "case \"$2\" in DIR*) cat '" << tools.file("listing") << "' > '~';; esac\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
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

// The menu drawn in full. A menu always follows a repaint from scratch, whose
// last cell is the screen's bottom-right one, so that cell turning blue means
// the whole picture has arrived, however the output was split on its way.
inline bool menuShown(EmulatedTerminal& screen) {
  const int lastRow = std::min(screen.rows(), 25), lastColumn = std::min(screen.columns(), 80);
  return screen.rowText(1).find("M O V I R A K") != std::string::npos &&
         screen.rowText(2).find("\u2500\u2500\u2500") != std::string::npos && !screen.cursorVisible() &&
         screen.background(lastRow, lastColumn) == 1;
}

}  // namespace movirak::testing
