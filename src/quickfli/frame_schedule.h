#pragma once

#include <chrono>

#include "fli/fli_format.h"

namespace movirak::quickfli {

// When each frame is due: the exact time the frames so far stood for,
// counted from the start and divided by the speed only then, so that no
// rounding adds up however long it plays; and whether a frame comes too
// late to be worth drawing.
class FrameSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  // speed > 0: 2 plays twice as fast, 0.5 at half the speed.
  explicit FrameSchedule(Clock::time_point start, double speed = 1.0) : start_(start), speed_(speed) {}

  // The frame just shown stands for delay; the next is due after it.
  void advance(fli::FrameTime delay) { elapsed_ += delay; }
  Clock::time_point due() const { return start_ + onTheClock(elapsed_); }
  // A frame whose successor is already due is dropped rather than drawn.
  bool late(Clock::time_point now, fli::FrameTime delay) const { return now >= start_ + onTheClock(elapsed_ + delay); }
  // How long delay lasts at this speed.
  Clock::duration onTheClock(fli::FrameTime delay) const {
    if (speed_ == 1.0) return std::chrono::round<Clock::duration>(delay);
    return std::chrono::round<Clock::duration>(
        std::chrono::duration<double, fli::FrameTime::period>(static_cast<double>(delay.count()) / speed_));
  }
  // Counts afresh from now, as after a stop: what was missed is not made up.
  void restart(Clock::time_point now) {
    start_ = now;
    elapsed_ = {};
  }

 private:
  Clock::time_point start_;
  double speed_;
  fli::FrameTime elapsed_{};
};

}  // namespace movirak::quickfli
