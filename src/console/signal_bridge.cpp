#include "console/signal_bridge.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/error_text.h"
#include "base/ending_signals.h"
#include "base/job_control.h"

namespace movirak::signal_bridge {

namespace {

// Every signal whose default would end the program wakes the loop to end it
// cleanly, the terminal put back; so do the job-control signals: the
// terminal is handed back before a stop and taken again after it.
// SIGCHLD wakes a wait for a child.
constexpr std::array otherWakeSignals = {SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGCHLD};

int wakePipe[2] = {-1, -1};
std::atomic<bool> resizeSeen{false};
std::atomic<int> stopSeen{0};
std::atomic<bool> continueSeen{false};
std::atomic<int> terminateSeen{0};

// Everything the crash handler needs, filled before any crash can happen.
// The handler reads the rest only once it sees restoreFd set; the fences
// keep the compiler from moving those writes past it.
std::atomic<int> restoreFd{-1};
int settingsFd = -1;
bool haveSettings = false;
termios restoreSettings{};
std::array<char, 1024> restoreBytes{};
std::size_t restoreLength = 0;

// The mapping a SIGBUS may come from, and what to say then.
std::atomic<const char*> mappingBegin{nullptr};
std::size_t mappingSize = 0;
std::array<char, 512> mappingMessage{};
std::size_t mappingMessageLength = 0;
// Under the picker the message stands on a screen of its own until a key.
bool mappingWaits = false;

// The message on a cleared screen, then one key read with the terminal's
// settings but line editing and echo: only what a signal handler may call.
// Meanwhile every signal does what it does by default: a stop stops, an
// ending signal ends, since the loop that heeds them is not coming back.
void showUntilAKey() {
  const auto put = [](std::string_view text) {
    [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
  };
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  for (int signal : endingSignals()) sigaction(signal, &byDefault, nullptr);
  for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaction(signal, &byDefault, nullptr);
  termios keys = restoreSettings;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  // Keys typed before the message do not count; one typed as it appears does.
  tcsetattr(settingsFd, TCSAFLUSH, &keys);
  put(problemScreenStart);
  // Less its line feed, where it has one.
  const bool lineFeed = mappingMessageLength > 0 && mappingMessage[mappingMessageLength - 1] == '\n';
  put({mappingMessage.data(), mappingMessageLength - (lineFeed ? 1 : 0)});
  put(problemScreenEnd);
  char key = 0;
  while (read(settingsFd, &key, 1) < 0 && errno == EINTR) {
  }
  tcsetattr(settingsFd, TCSANOW, &restoreSettings);
  put("\x1b[0m\r\n");
}

// The dispositions before install(), by signal number.
struct sigaction previous[NSIG];
bool installed = false;

// The signals this bridge handles: the crash signals, then the rest.
template <typename Each>
void forEachWatched(Each each) {
  for (int signal : crashSignals()) each(signal, true);
  for (int signal : endingSignals()) each(signal, false);
  for (int signal : otherWakeSignals) each(signal, false);
}

// A SIGPIPE the kernel raised for a write of our own to a closed pipe or
// terminal: the write's error says it, and the program goes on.
bool fromOwnWrite(int signal, const siginfo_t* info) {
  return signal == SIGPIPE && info != nullptr && info->si_code == SI_USER && info->si_pid == getpid();
}

void onWake(int signal, siginfo_t* info, void*) {
  if (fromOwnWrite(signal, info)) return;
  const int savedErrno = errno;
  if (signal == SIGWINCH) {
    resizeSeen = true;
  } else if (signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU) {
    // A stop that comes after a continue stands: the continue is history.
    continueSeen = false;
    stopSeen = signal;
  } else if (signal == SIGCONT) {
    // A continue that comes before a stop was acted on undoes it.
    stopSeen = 0;
    continueSeen = true;
  } else if (signal == SIGCHLD) {
    // Nothing to note: the byte in the pipe is the news.
  } else {
    terminateSeen = signal;
  }
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

void restoreTerminal() {
  if (const int fd = restoreFd.load(); fd >= 0) {
    std::atomic_signal_fence(std::memory_order_acquire);
    // A terminal too slow to take them has what it holds thrown away first.
    const auto length = static_cast<ssize_t>(restoreLength);
    if (write(fd, restoreBytes.data(), restoreLength) != length) {
      tcflush(fd, TCOFLUSH);
      [[maybe_unused]] ssize_t ignored = write(fd, restoreBytes.data(), restoreLength);
    }
    if (haveSettings) tcsetattr(settingsFd, TCSAFLUSH, &restoreSettings);
  }
}

void onCrash(int signal, siginfo_t* info, void* context) {
  // Sent by another process, it is no fault of ours: an orderly end.
  if (sentByAnotherProcess(info)) {
    onWake(signal, info, context);
    return;
  }
  restoreTerminal();
  // The file was cut short under its mapping: an ending with a reason, not a crash.
  if (const char* begin = mappingBegin.load(); signal == SIGBUS && begin != nullptr && info != nullptr) {
    std::atomic_signal_fence(std::memory_order_acquire);
    const auto* at = static_cast<const char*>(info->si_addr);
    if (at >= begin && at < begin + mappingSize) {
      if (mappingWaits && haveSettings) {
        showUntilAKey();
      } else {
        [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, mappingMessage.data(), mappingMessageLength);
      }
      _exit(1);
    }
  }
  std::signal(signal, SIG_DFL);
  raise(signal);
}

bool setHandler(int signal, bool crash) {
  struct sigaction action {};
  action.sa_sigaction = crash ? onCrash : onWake;
  sigemptyset(&action.sa_mask);
  // The kernel raises SIGTTIN and SIGTTOU for a terminal call made from the
  // background, and restarting that call would raise them again for ever:
  // it fails with EINTR instead, and the loop stops the process.
  const bool restart = signal != SIGTTIN && signal != SIGTTOU;
  action.sa_flags = SA_SIGINFO | (restart ? SA_RESTART : 0);
  return sigaction(signal, &action, nullptr) == 0;
}

[[noreturn]] void cannotWatch(int error) {
  throw std::runtime_error("cannot watch the terminal's signals: " + errorText(error));
}

}  // namespace

int install() {
  if (installed) return wakePipe[0];
  resizeSeen = false;
  stopSeen = 0;
  continueSeen = false;
  terminateSeen = 0;
  // Every disposition is read before any is changed, so that undoing a
  // failed start puts back only what was there.
  bool known = true;
  forEachWatched([&](int signal, bool) { known = known && sigaction(signal, nullptr, &previous[signal]) == 0; });
  if (!known) cannotWatch(errno);
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
    cannotWatch(errno);
  }
  installed = true;
  bool set = true;
  forEachWatched([&](int signal, bool crash) { set = set && setHandler(signal, crash); });
  if (!set) {
    const int error = errno;
    uninstall();
    cannotWatch(error);
  }
  return wakePipe[0];
}

void uninstall() {
  if (!installed) return;
  forEachWatched([](int signal, bool) { sigaction(signal, &previous[signal], nullptr); });
  close(wakePipe[0]);
  close(wakePipe[1]);
  wakePipe[0] = wakePipe[1] = -1;
  restoreFd = -1;
  installed = false;
}

void prepareCrashRestore(int outputFd, int inputFd, const termios* settings, std::string_view bytes) {
  restoreFd = -1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  settingsFd = inputFd;
  haveSettings = settings != nullptr;
  if (settings) restoreSettings = *settings;
  // Cut short, the undo would end inside a sequence.
  if (bytes.size() > restoreBytes.size()) throw std::length_error("the terminal's undo is too long to keep ready");
  restoreLength = bytes.size();
  std::copy_n(bytes.begin(), restoreLength, restoreBytes.begin());
  std::atomic_signal_fence(std::memory_order_release);
  restoreFd = outputFd;
}

void guardMapping(const void* begin, std::size_t size, std::string_view message, bool waitForAKey) {
  mappingBegin = nullptr;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  mappingSize = size;
  mappingWaits = waitForAKey;
  mappingMessageLength = std::min(message.size(), mappingMessage.size());
  std::copy_n(message.begin(), mappingMessageLength, mappingMessage.begin());
  std::atomic_signal_fence(std::memory_order_release);
  mappingBegin = static_cast<const char*>(begin);
}

namespace {

void emptyPipe() {
  char buffer[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

// The pipe is left as it is: its bytes wake the next wait for what drain() has not taken.
int peekTermination() { return terminateSeen.load(); }

Arrivals drain() {
  emptyPipe();
  Arrivals arrivals;
  arrivals.resized = resizeSeen.exchange(false);
  arrivals.stopSignal = stopSeen.exchange(0);
  arrivals.continued = continueSeen.exchange(false);
  arrivals.terminateSignal = terminateSeen.load();
  return arrivals;
}

bool stopProcess(int signal) {
  // Continued already while it got ready to stop (stopped by SIGTTOU as it
  // handed the terminal back from the background, say): stopping now
  // would wait for a continue that has come and gone.
  if (continueSeen.exchange(false)) return true;
  // A continue that comes between the look and the stop calls the stop off too.
  job_control::stopThisProcess(signal, [] { return continueSeen.load(); });
  return continueSeen.exchange(false);
}

}  // namespace movirak::signal_bridge
