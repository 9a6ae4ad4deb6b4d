#include "quickfli/player.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "console/run_end.h"
#include "console/signal_bridge.h"
#include "console/terminal_guard.h"
#include "quickfli/chafa_renderer.h"
#include "quickfli/kitty_renderer.h"
#include "quickfli/frame_schedule.h"

namespace movirak::quickfli {

namespace {

using Clock = FrameSchedule::Clock;

constexpr std::string_view beginFrame = "\x1b[?2026h";
constexpr std::string_view endFrame = "\x1b[?2026l";

// The terminal taken over for playing: raw keys, alternate screen, hidden
// cursor, no autowrap, a blank page; each put back by the guard.
class PlayerTerminal {
 public:
  PlayerTerminal() : guard_(STDIN_FILENO, STDOUT_FILENO), wakeFd_(guard_.watchSignals()) {
    guard_.enterRawMode();
    guard_.setMode("\x1b[?1049h", "\x1b[?1049l");
    guard_.setMode("\x1b[?25l", "\x1b[?25h");
    guard_.setMode("\x1b[?7l", "\x1b[?7h");
    // A frame cut short leaves synchronized output on; end it before anything else.
    guard_.setMode("\x1b[0m\x1b[2J", "\x1b[?2026l\x1b[0m");
  }

  Terminal& terminal() { return guard_.terminal(); }
  TerminalGuard& guard() { return guard_; }
  int wakeFd() const { return wakeFd_; }

 private:
  TerminalGuard guard_;
  int wakeFd_;
};

class Playback {
 public:
  Playback(fli::Decoder& decoder, const PlayOptions& options)
      : decoder_(decoder), options_(options), abilities_(detectAbilities()), renderer_(makeRenderer(abilities_)),
        schedule_(Clock::now()) {
    // The terminal keeps no image of ours once we are done, however we end.
    if (abilities_.pixels == PixelMode::kitty) screen_.guard().setMode("", KittyRenderer::removeSequence());
    placePicture();
  }

  // Runs until a key, a signal, or the end of a single pass.
  void run() {
    while (true) {
      if (!waitUntil(schedule_.due())) return;
      if (!schedule_.late(Clock::now(), decoder_.delay())) draw();
      schedule_.advance(decoder_.delay());
      if (!nextFrame()) {
        waitUntil(schedule_.due());
        return;
      }
    }
  }

  int endingSignal() const { return endingSignal_; }

 private:
  // False at the end of a single pass, and at a damaged frame: the frames
  // before it have played, and a loop would only come back to it.
  bool nextFrame() {
    bool next = decoder_.decodeNext();
    if (!next && decoder_.problem().empty() && !options_.once) next = decoder_.loop();
    if (options_.once && decoder_.atRing()) next = false;
    if (options_.framesBehind) options_.framesBehind(decoder_.nextOffset());
    return next;
  }

  void draw() {
    frame_.assign(beginFrame);
    frame_ += renderer_->render(decoder_.picture());
    frame_ += endFrame;
    screen_.terminal().write(frame_);
  }

  void placePicture() {
    winsize ws{};
    int columns = 80, rows = 25, cellWidth = 0, cellHeight = 0;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      columns = ws.ws_col;
      rows = ws.ws_row;
      if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
        cellWidth = ws.ws_xpixel / ws.ws_col;
        cellHeight = ws.ws_ypixel / ws.ws_row;
      }
    }
    renderer_->place(fitPicture(decoder_.picture().width, decoder_.picture().height, columns, rows), cellWidth,
                    cellHeight);
  }

  // Sleeps until the deadline; false when a key or a signal ends the playing.
  bool waitUntil(Clock::time_point deadline) {
    while (true) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd fds[2] = {{inputOpen_ ? STDIN_FILENO : -1, POLLIN, 0}, {screen_.wakeFd(), POLLIN, 0}};
      const int ready = poll(fds, 2, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
      if (ready == 0) return true;
      if (ready < 0) continue;
      if (fds[1].revents & POLLIN) {
        const signal_bridge::Arrivals arrivals = signal_bridge::drain();
        if (arrivals.terminateSignal != 0) {
          endingSignal_ = arrivals.terminateSignal;
          return false;
        }
        if (arrivals.stopRequested) {
          screen_.guard().stopUntilContinued();
        } else if (arrivals.continued) {
          screen_.guard().retake();
        }
        // After a stop the animation goes on from where it was, not where the clock says.
        if (arrivals.stopRequested || arrivals.continued) schedule_.restart(Clock::now());
        if (arrivals.resized || arrivals.stopRequested || arrivals.continued) {
          screen_.terminal().write("\x1b[0m\x1b[2J");
          placePicture();
          draw();
        }
      }
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char key;
        const ssize_t n = read(STDIN_FILENO, &key, 1);
        if (n > 0) return false;  // any key ends it
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A terminal that reads nothing has hung up: nobody is watching.
        if (screen_.terminal().inputIsTerminal()) return false;
        // Input that has run out can bring no key: this pass is the last.
        inputOpen_ = false;
        options_.once = true;
      }
    }
  }

  PlayerTerminal screen_;
  fli::Decoder& decoder_;
  PlayOptions options_;
  TerminalAbilities abilities_;
  std::unique_ptr<PictureRenderer> renderer_;
  std::string frame_;  // kept, so that its room is reused from frame to frame
  FrameSchedule schedule_;
  bool inputOpen_ = true;
  int endingSignal_ = 0;
};

}  // namespace

void play(fli::Decoder& decoder, const PlayOptions& options) {
  int signal = 0;
  {
    Playback playback(decoder, options);
    playback.run();
    signal = playback.endingSignal();
  }
  if (signal != 0) throw TerminationRequested{signal};
}

}  // namespace movirak::quickfli
