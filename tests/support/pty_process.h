#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/emulated_terminal.h"

namespace movirak::testing {

struct LaunchOptions {
  std::string program;
  std::vector<std::string> arguments;
  std::string workingDirectory = ".";
  // Set on top of a minimal environment (PATH, TERM=xterm-256color).
  std::map<std::string, std::string> environment;
  int rows = 25;
  int columns = 80;
  // The cell's size in pixels the window reports, as graphics protocols
  // size pictures by it; 0 when it reports none.
  int cellWidth = 0, cellHeight = 0;
  // When set, standard input is a pipe holding these bytes instead of the terminal.
  std::optional<std::string> pipedInput;
  // Answer the primary device attributes query as a plain VT100-like
  // terminal does, at once; off, the terminal is silent, as some are.
  bool answersDeviceAttributes = true;
  // Off, the terminal has no alternate screen and ignores the switch to it,
  // as GNU screen does unless told otherwise.
  bool hasAlternateScreen = true;
  // Answer the kitty keyboard protocol's query, as kitty, foot and others do.
  bool answersKittyKeyboard = false;
  // Answer the kitty graphics query with OK, as kitty does.
  bool answersKittyGraphics = false;
  // Off, the output is only handed to onOutput, never interpreted: for
  // runs that measure the program rather than the screen.
  bool emulates = true;
  std::function<void(std::string_view)> onOutput;
  // A terminal that reads slowly: at most this many bytes a read (0: any),
  // with this pause before each.
  std::size_t readChunk = 0;
  std::chrono::milliseconds readPause{0};
};

// A program running in a pseudo-terminal whose output is fed into an
// emulated terminal, for the tests and the benchmarks alike. Waits are
// bounded and synchronised on what the screen shows or on the process's
// state, never on fixed sleeps. The program is spawned, not forked from
// this process, so that what it costs is its own.
class PtyProcess {
 public:
  explicit PtyProcess(const LaunchOptions& options);
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  EmulatedTerminal& screen() { return screen_; }
  void send(std::string_view bytes);
  void resize(int rows, int columns);
  // Closes the terminal, as a terminal window does when it is closed.
  void hangUp();
  // The process's descendants now, children first.
  std::vector<pid_t> descendants() const;

  // Reads output until condition holds; false on timeout or when the
  // process has ended without it becoming true.
  bool waitUntil(const std::function<bool(EmulatedTerminal&)>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool waitForText(int row, const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads all remaining output and waits for the process to end; its wait status.
  std::optional<int> waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits for the process to end reading nothing, as a stalled terminal
  // does; its wait status.
  std::optional<int> waitExitUnread(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // What the program wrote that is waiting to be read, as far as the
  // terminal's own line buffer shows it.
  std::size_t unreadOutput() const;
  // Output bytes read since the last call.
  std::string takeOutput();
  // Reads what output is there now, without waiting, as a terminal keeps up.
  void readAvailable();

  // The pseudo-terminal's line settings, as the program left them.
  termios lineSettings() const;
  // The process group in the terminal's foreground.
  pid_t foregroundGroup() const;
  // What the program used, once it has ended.
  const rusage& usage() const { return usage_; }
  pid_t pid() const { return pid_; }

 private:
  bool pump(std::chrono::milliseconds timeout);
  // Waits for the process to end, reading its output meanwhile or not; false on timeout.
  bool waitForEnd(std::chrono::milliseconds timeout, bool reading);
  void feedScreen(std::string_view bytes);

  EmulatedTerminal screen_;
  int master_ = -1;
  // Our own hold on the terminal, so its settings can be read after the program ends.
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool answersDeviceAttributes_ = true;
  bool answersKittyKeyboard_ = false;
  bool answersKittyGraphics_ = false;
  bool emulates_ = true;
  std::function<void(std::string_view)> onOutput_;
  rusage usage_{};
  bool hasAlternateScreen_ = true;
  std::string heldForScreen_;  // what may be the start of a switch the screen ignores
  std::size_t readChunk_;
  std::chrono::milliseconds readPause_;
  std::string tail_;  // the last bytes read, for a query split across reads
  int status_ = 0;
  std::string recent_;
};

// "row r: text" for every row, for failure messages.
std::string dump(const EmulatedTerminal& screen);

}  // namespace movirak::testing
