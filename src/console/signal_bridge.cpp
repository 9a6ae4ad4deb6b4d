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

namespace movirak::signal_bridge {

namespace {

constexpr std::array crashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Every signal whose default would end the program without restoring the
// terminal, besides the crash signals, wakes the loop to end it cleanly.
// So do the job-control signals: the terminal is handed back before a stop
// and taken again after it.
// SIGCHLD wakes a wait for a child where no process descriptor can be had.
constexpr std::array wakeSignals = {SIGWINCH, SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGTSTP, SIGCONT, SIGCHLD};

int wakePipe[2] = {-1, -1};
std::atomic<bool> resizeSeen{false};
std::atomic<bool> stopSeen{false};
std::atomic<bool> continueSeen{false};
std::atomic<int> terminateSeen{0};

// Everything the crash handler needs, filled before any crash can happen.
// The handler reads the rest only once it sees restoreFd set; the fences
// keep the compiler from moving those writes past it.
std::atomic<int> restoreFd{-1};
int settingsFd = -1;
bool haveSettings = false;
termios restoreSettings{};
std::array<char, 128> restoreBytes{};
std::size_t restoreLength = 0;

// The mapping a SIGBUS may come from, and what to say then.
std::atomic<const char*> mappingBegin{nullptr};
std::size_t mappingSize = 0;
std::array<char, 512> mappingMessage{};
std::size_t mappingMessageLength = 0;

struct sigaction previousCrash[crashSignals.size()];
struct sigaction previousWake[wakeSignals.size()];
struct sigaction previousInterrupt, previousQuit;
struct sigaction previousPipe;
bool installed = false;

void onWake(int signal) {
  const int savedErrno = errno;
  if (signal == SIGWINCH) {
    resizeSeen = true;
  } else if (signal == SIGTSTP) {
    stopSeen = true;
  } else if (signal == SIGCONT) {
    // A continue that comes before a stop was acted on undoes it.
    stopSeen = false;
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

void onCrash(int signal, siginfo_t* info, void*) {
  restoreTerminal();
  // The file was cut short under its mapping: an ending with a reason, not a crash.
  if (const char* begin = mappingBegin.load(); signal == SIGBUS && begin != nullptr && info != nullptr) {
    std::atomic_signal_fence(std::memory_order_acquire);
    const auto* at = static_cast<const char*>(info->si_addr);
    if (at >= begin && at < begin + mappingSize) {
      [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, mappingMessage.data(), mappingMessageLength);
      _exit(1);
    }
  }
  std::signal(signal, SIG_DFL);
  raise(signal);
}

bool setHandler(int signal, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(signal, &action, previous) == 0;
}

[[noreturn]] void cannotWatch(int error) {
  throw std::runtime_error(std::string("cannot watch the terminal's signals: ") + std::strerror(error));
}

}  // namespace

int install() {
  if (installed) return wakePipe[0];
  resizeSeen = false;
  stopSeen = false;
  continueSeen = false;
  terminateSeen = 0;
  // Every disposition is read before any is changed, so that undoing a
  // failed start puts back only what was there.
  bool known = true;
  for (std::size_t i = 0; i < crashSignals.size(); ++i) known = known && sigaction(crashSignals[i], nullptr, &previousCrash[i]) == 0;
  for (std::size_t i = 0; i < wakeSignals.size(); ++i) known = known && sigaction(wakeSignals[i], nullptr, &previousWake[i]) == 0;
  known = known && sigaction(SIGPIPE, nullptr, &previousPipe) == 0;
  if (!known) cannotWatch(errno);
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
    cannotWatch(errno);
  }
  installed = true;
  bool set = true;
  for (int signal : crashSignals) {
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    set = set && sigaction(signal, &action, nullptr) == 0;
  }
  for (int signal : wakeSignals) set = set && setHandler(signal, onWake, nullptr);
  // A closed terminal must show up as a failed write, not kill the process.
  set = set && setHandler(SIGPIPE, SIG_IGN, nullptr);
  if (!set) {
    const int error = errno;
    uninstall();
    cannotWatch(error);
  }
  return wakePipe[0];
}

void uninstall() {
  if (!installed) return;
  for (std::size_t i = 0; i < crashSignals.size(); ++i) sigaction(crashSignals[i], &previousCrash[i], nullptr);
  for (std::size_t i = 0; i < wakeSignals.size(); ++i) sigaction(wakeSignals[i], &previousWake[i], nullptr);
  sigaction(SIGPIPE, &previousPipe, nullptr);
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
  restoreLength = std::min(bytes.size(), restoreBytes.size());
  std::copy_n(bytes.begin(), restoreLength, restoreBytes.begin());
  std::atomic_signal_fence(std::memory_order_release);
  restoreFd = outputFd;
}

void guardMapping(const void* begin, std::size_t size, std::string_view message) {
  mappingBegin = nullptr;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  mappingSize = size;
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

int peekTermination() {
  emptyPipe();
  return terminateSeen.load();
}

Arrivals drain() {
  emptyPipe();
  Arrivals arrivals;
  arrivals.resized = resizeSeen.exchange(false);
  arrivals.stopRequested = stopSeen.exchange(false);
  arrivals.continued = continueSeen.exchange(false);
  arrivals.terminateSignal = terminateSeen.load();
  return arrivals;
}

void stopProcess() {
  // Continued already while it got ready to stop (stopped by SIGTTOU as it
  // handed the terminal back from the background, say): stopping now
  // would wait for a continue that has come and gone.
  if (continueSeen.exchange(false)) return;
  struct sigaction previous {};
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &previous);
  // In an orphaned process group the kernel drops the stop, as nobody could
  // continue it: then this returns at once.
  raise(SIGTSTP);
  sigaction(SIGTSTP, &previous, nullptr);
  continueSeen = false;
}

void stopTheRestOfTheGroup() {
  // Held while it goes out, so that our own copy is not taken for a second stop.
  sigset_t stop, previous;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_BLOCK, &stop, &previous);
  kill(0, SIGTSTP);
  // Our copy, pending, is let go of before the handler could see it.
  struct sigaction ignore {};
  struct sigaction handler {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTSTP, &ignore, &handler);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  sigaction(SIGTSTP, &handler, nullptr);
}

void ignoreInterrupts() {
  setHandler(SIGINT, SIG_IGN, &previousInterrupt);
  setHandler(SIGQUIT, SIG_IGN, &previousQuit);
}

void restoreInterrupts() {
  sigaction(SIGINT, &previousInterrupt, nullptr);
  sigaction(SIGQUIT, &previousQuit, nullptr);
}

}  // namespace movirak::signal_bridge
