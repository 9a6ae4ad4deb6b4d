#pragma once

#include <string_view>

struct termios;

namespace movirak {

// The process's signal dispositions while the console is taken over.
// Handlers only write to a self-pipe, except for crash signals, which put the
// terminal back with bytes and settings prepared in advance and re-raise.
namespace signal_bridge {

// Installs the handlers and returns the self-pipe's read end, readable on
// every signal noted below; std::runtime_error, nothing changed, if it cannot.
int install();
// Undoes install(): the dispositions and masks the process had before.
void uninstall();

// What a crash handler writes to outputFd (non-blocking) and the settings it
// puts back on inputFd (null: none); both copied. std::length_error for more
// bytes than it keeps ready.
void prepareCrashRestore(int outputFd, int inputFd, const termios* settings, std::string_view bytes);

// A problem that waits for a key, under the picker, is shown on a screen of
// its own: a cleared screen, the message, then this line below it.
inline constexpr std::string_view problemScreenStart = "\x1b[0m\x1b[2J\x1b[H";
inline constexpr std::string_view problemScreenEnd = "\r\n\r\nPress a key to go back.";

// A SIGBUS inside [begin, begin + size), a mapped file cut short, restores
// the terminal, writes message (copied, ending in a line feed) to standard
// error, waits for a key first where asked to, and exits 1.
void guardMapping(const void* begin, std::size_t size, std::string_view message, bool waitForAKey = false);

// What arrived since the last drain(): a terminating signal stays noted.
struct Arrivals {
  bool resized = false;
  int stopSignal = 0;          // SIGTSTP, SIGTTIN or SIGTTOU: hand the terminal back, then stopProcess()
  bool continued = false;      // SIGCONT after a stop we did not see coming (SIGSTOP)
  int terminateSignal = 0;  // every signal whose default ends a program; SIGPIPE
                            // only from another process, not for our own write
};
Arrivals drain();
// The terminating signal seen so far (0: none), leaving the rest for drain().
int peekTermination();

// Stops the process by signal as its default does, returning once it is
// continued; false when it was not (the kernel drops the stops of an
// orphaned process group).
bool stopProcess(int signal);

}  // namespace signal_bridge

}  // namespace movirak
