#include "quickfli/player.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "console/environment.h"
#include "console/run_end.h"
#include "console/signal_bridge.h"
#include "console/terminal_answers.h"
#include "console/terminal_session.h"
#include "quickfli/frame_schedule.h"
#include "quickfli/kitty_renderer.h"
#include "quickfli/renderer_choice.h"

namespace movirak::quickfli {

namespace {

using Clock = FrameSchedule::Clock;

constexpr std::string_view beginFrame = "\x1b[?2026h";
constexpr std::string_view endFrame = "\x1b[?2026l";

// The terminal taken over for playing: the session's raw keys and signals,
// then the alternate screen, a hidden cursor, no autowrap, a blank page;
// each put back by the guard.
class PlayerTerminal {
 public:
  // Ctrl-C and Ctrl-\\ end the player by their signals, so that a shell's
  // loop over files stops; Ctrl-Z stops it.
  PlayerTerminal() : session_(STDIN_FILENO, STDOUT_FILENO, Terminal::SignalKeys::all) {
    guard().setMode("\x1b[?1049h", "\x1b[?1049l");
    guard().setMode("\x1b[?25l", "\x1b[?25h");
    guard().setMode("\x1b[?7l", "\x1b[?7h");
    // A frame cut short leaves synchronized output on; end it before anything
    // else. The page is cleared before the alternate screen is left: a
    // terminal that has none (or ignores it) keeps no picture under the
    // prompt, and one that has it loses nothing.
    guard().setMode("\x1b[0m\x1b[2J", "\x1b[?2026l\x1b[0m\x1b[2J\x1b[H");
    // What the terminal can show: as the picker that runs it learned it,
    // at no cost; else from the terminal, within a bound a silent one costs.
    const char* told = std::getenv(answersVariable);
    const auto passed = told ? answersDescribed(told) : std::nullopt;
    const bool multiplexed = withinMultiplexerFromEnvironment();
    if (passed && (!passed->answered || passed->graphicsAsked || multiplexed)) {
      answers_ = *passed;
      return;
    }
    if (passed) answers_ = *passed;
    // A terminal that answers is asked what the picker left out, at the cost of its answer.
    asked_ = session_.ask(passed ? std::string(graphicsQueries())
                                 : terminalQueries(multiplexed, withinGnuScreenFromEnvironment()),
                          std::chrono::milliseconds(100),
                          isLastAnswer);
    for (const TerminalReply& reply : asked_.replies) takeAnswer(answers_, reply);
    cellsFromWindow(answers_, terminal().size().columns, terminal().size().rows);
    // A terminal that showed a question as text is cleared of it.
    terminal().write("\x1b[0m\x1b[2J");
  }

  const TerminalAnswers& answers() const { return answers_; }
  // The signals that came while the terminal was asked.
  const signal_bridge::Arrivals& signalsWhileAsking() const { return asked_.signals; }
  TerminalSession& session() { return session_; }
  Terminal& terminal() { return session_.terminal(); }
  TerminalGuard& guard() { return session_.guard(); }

 private:
  TerminalSession session_;
  TerminalSession::Asked asked_;
  TerminalAnswers answers_;
};

// What a key does while playing.
enum class KeyAction { pause, step, end };

KeyAction actionOf(const KeyString& key) {
  if (key == " ") return KeyAction::pause;
  if (key == ".") return KeyAction::step;
  return KeyAction::end;  // q, Esc and every other key
}

class Playback {
 public:
  Playback(fli::Decoder& decoder, const PlayOptions& options)
      : decoder_(decoder), options_(options), abilities_(chosenAbilities(screen_.answers(), options.picture)),
        renderer_(makeRenderer(abilities_)),
        schedule_(Clock::now(), options.speed) {
    // The terminal keeps no image of ours once we are done, however we end.
    if (abilities_.pixels == PixelMode::kitty) screen_.guard().setMode("", KittyRenderer::removeSequence());
    placePicture();
  }

  // Runs until a key, a signal, the end of the passes or a damaged frame.
  // The decoder holds the frame on the screen, or the one dropped for time.
  void run() {
    if (!followSignals(screen_.signalsWhileAsking())) return;
    show();
    schedule_.advance(decoder_.delay());
    while (waitForTheNextFrame()) {
      if (!nextFrame()) return;
      if (!schedule_.late(Clock::now(), decoder_.delay())) show();
      schedule_.advance(decoder_.delay());
    }
  }

  int endingSignal() const { return endingSignal_; }

 private:
  // Decodes the frame after the one shown; false when the passes asked for
  // are over, and at a damaged frame: the frames before it have played,
  // and a loop would only come back to it.
  bool nextFrame() {
    bool next = decoder_.decodeNext();
    if (next && decoder_.atRing()) {
      // The ring frame brings back frame 1: a pass is over.
      next = !lastPassOver();
    } else if (!next && decoder_.problem().empty()) {
      // A file without a ring frame ends its pass at its end; one with a
      // ring frame goes on after it with frame 2.
      next = (decoder_.atRing() || !lastPassOver()) && decoder_.loop();
      // In a file of one frame, frame 2 is the ring frame: coming round to it
      // ends a pass too.
      if (next && decoder_.atRing()) next = !lastPassOver();
    }
    if (options_.framesBehind) options_.framesBehind(decoder_.nextOffset());
    return next;
  }

  bool lastPassOver() {
    ++passes_;
    return options_.loops != 0 && passes_ >= options_.loops;
  }

  // Draws the frame now, or, while the terminal has not yet taken the last
  // one, once it has: frames that cannot go out in their time are dropped,
  // never torn, and the newest is what comes next.
  void show() {
    if (screen_.terminal().outputPending()) {
      undrawn_ = true;
    } else {
      draw();
    }
  }

  void draw() {
    undrawn_ = false;
    frame_.assign(beginFrame);
    frame_ += renderer_->render(decoder_.picture());
    if (options_.status) {
      appendStatus();
      renderer_->forgetColours();
    }
    frame_ += endFrame;
    screen_.terminal().write(frame_);
  }

  // The line below the picture, written over in place.
  void appendStatus() {
    const int number = decoder_.atRing() ? 1 : decoder_.frameNumber();
    const double seconds = std::chrono::duration<double>(schedule_.onTheClock(decoder_.delay())).count();
    if (!paused_) drawnRate_.drawn(Clock::now());
    char line[96];
    std::snprintf(line, sizeof line, "\x1b[%d;1H\x1b[0mframe %d/%d  %.1f fps%s\x1b[K", rows_, number,
                  decoder_.frameCount(), drawnRate_.perSecond(seconds > 0 ? 1.0 / seconds : 0.0),
                  paused_ ? "  paused" : "");
    frame_ += line;
  }

  void placePicture() {
    const Terminal::Size size = screen_.terminal().size();
    rows_ = size.rows;
    // The cell's pixels from the window size, else from the terminal's answer.
    int cellWidth = size.pixelWidth > 0 ? size.pixelWidth / size.columns : screen_.answers().cellWidth;
    int cellHeight = size.pixelHeight > 0 ? size.pixelHeight / size.rows : screen_.answers().cellHeight;
    // No font has cells of more than a few hundred pixels: a size past that
    // is a wrong answer, and taken as none.
    constexpr int largestCell = 256;
    if (cellWidth <= 0 || cellHeight <= 0 || cellWidth > largestCell || cellHeight > largestCell) {
      cellWidth = cellHeight = 0;
    }
    const double cellAspect = cellWidth > 0 ? static_cast<double>(cellHeight) / cellWidth : 2.0;
    // The status line has the last row to itself. A sixel or iTerm2 picture
    // leaves the cursor on the line below it: one that reached the last row
    // would scroll the screen and lose its own top row.
    const bool cursorBelow = abilities_.pixels == PixelMode::sixels || abilities_.pixels == PixelMode::iterm2;
    const int pictureRows = options_.status || cursorBelow ? std::max(rows_ - 1, 1) : rows_;
    renderer_->place(
        fitPicture(decoder_.picture().width, decoder_.picture().height, decoder_.header().shape(), size.columns,
                   pictureRows, cellAspect),
        cellWidth, cellHeight);
  }

  // Waits until the next frame is due (for ever while paused); false when
  // a key or a signal ends the playing.
  bool waitForTheNextFrame() {
    TerminalSession& session = screen_.session();
    while (true) {
      // Keys are looked at even when the frame is already due, so that a
      // player that falls behind still answers them.
      const bool inputWasOpen = !session.inputEnded();
      if (!followSignals(session.wait(paused_ ? std::nullopt : std::optional(schedule_.due())))) return false;
      if (undrawn_ && !screen_.terminal().outputPending()) draw();
      while (session.hasKey()) {
        if (!followKey(session.takeKey())) return false;
      }
      if (inputWasOpen && session.inputEnded()) {
        // A terminal that reads nothing has hung up: nobody is watching.
        if (screen_.terminal().inputIsTerminal()) return false;
        // Input that has run out can bring no key: this pass is the last,
        // and nothing could end a pause.
        options_.loops = passes_ + 1;
        if (paused_) resume();
      }
      if (!paused_ && Clock::now() >= schedule_.due()) return true;
    }
  }

  // False when a terminating signal arrived.
  bool followSignals(const signal_bridge::Arrivals& arrivals) {
    const bool retaken = arrivals.terminateSignal == 0 && screen_.guard().followJobControl(arrivals);
    // Come before a stop or while stopped (the terminal stays handed back), it ends the playing.
    if (const int signal = signal_bridge::peekTermination(); signal != 0) {
      endingSignal_ = signal;
      return false;
    }
    // After a stop, seen or not, the animation goes on from the frame it
    // showed, which stands its time again: what the clock says was missed
    // is not made up.
    const bool stoodStill = retaken || arrivals.continued;
    if (stoodStill) drawnRate_.restart();
    if (stoodStill && !paused_) {
      schedule_.restart(Clock::now());
      schedule_.advance(decoder_.delay());
    }
    if (arrivals.resized || retaken) {
      screen_.terminal().write("\x1b[0m\x1b[2J");
      placePicture();
      show();
    }
    return true;
  }

  // False when the key ends the playing.
  bool followKey(const KeyString& key) {
    switch (actionOf(key)) {
      case KeyAction::end:
        return false;
      case KeyAction::pause:
        paused_ ? resume() : pause();
        return true;
      case KeyAction::step:
        if (!paused_) pause();
        if (!nextFrame()) return false;
        // The frame stepped to stands its full time once playing goes on.
        leftOfFrame_ = schedule_.onTheClock(decoder_.delay());
        show();
        return true;
    }
    return true;
  }

  void pause() {
    paused_ = true;
    drawnRate_.restart();
    leftOfFrame_ = std::max(schedule_.due() - Clock::now(), Clock::duration::zero());
    if (options_.status) show();
  }

  void resume() {
    paused_ = false;
    schedule_.restart(Clock::now() + leftOfFrame_);
    if (options_.status) show();
  }

  PlayerTerminal screen_;
  fli::Decoder& decoder_;
  PlayOptions options_;
  TerminalAbilities abilities_;
  std::unique_ptr<PictureRenderer> renderer_;
  std::string frame_;  // kept, so that its room is reused from frame to frame
  FrameSchedule schedule_;
  DrawnRate drawnRate_;  // for the status line
  int rows_ = 25;
  int passes_ = 0;
  bool paused_ = false;
  bool undrawn_ = false;  // a frame waits for the terminal to take the last one
  Clock::duration leftOfFrame_{};  // of the frame shown when paused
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
