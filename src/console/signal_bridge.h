#pragma once

#include <string_view>

struct termios;

namespace movirak {

// The process's signal dispositions while the console is taken over.
// Handlers only write to a self-pipe, except for crash signals, which put the
// terminal back with bytes and settings prepared in advance and re-raise.
namespace signal_bridge {

// Installs the handlers; the pipe's read end becomes readable on SIGWINCH,
// on the job-control signals and on every signal whose default ends a
// program (SIGINT and SIGQUIT among them: raw mode keeps keys from raising
// them, so they come from outside; SIGPIPE only when another process sent
// it, not for a write of ours to a closed terminal, which fails instead).
// Returns that read end; std::runtime_error, with nothing left changed,
// when the pipe or a handler cannot be had.
int install();
// Undoes install(): the dispositions and masks the process had before.
void uninstall();

// What a crash handler restores: the bytes that hand the terminal back,
// written to outputFd (which should not block: what a stalled terminal
// holds is then thrown away for them), and the input terminal's settings
// (null: none). Copied, so the caller's may go away.
void prepareCrashRestore(int outputFd, int inputFd, const termios* settings, std::string_view bytes);

// A read-only file mapping whose pages go when the file is cut short under
// it: a SIGBUS inside [begin, begin + size) then restores the terminal,
// writes message to standard error and ends the program with status 1,
// rather than crashing. Copied, so the caller's message may go away.
void guardMapping(const void* begin, std::size_t size, std::string_view message);

// Reads and clears what arrived: whether the window changed size, and the
// number of a terminating signal (0 when none).
struct Arrivals {
  bool resized = false;
  bool stopRequested = false;  // SIGTSTP: hand the terminal back, then stopProcess()
  bool continued = false;      // SIGCONT after a stop we did not see coming (SIGSTOP)
  int terminateSignal = 0;
};
Arrivals drain();
// Empties the pipe and returns the terminating signal seen so far, if any,
// leaving it to be acted on; a resize stays noted for drain().
int peekTermination();

// Stops the process as SIGTSTP does by default, returning once it is continued.
void stopProcess();

// While a command has the terminal in its ordinary mode, the SIGINT and
// SIGQUIT that Ctrl-C and Ctrl-\ raise there are the command's, and let be,
// as system() lets them be; sent by a process, they still count.
void leaveTypedInterruptsToTheCommand(bool leave);

}  // namespace signal_bridge

}  // namespace movirak
