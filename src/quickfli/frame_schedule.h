#pragma once

#include <chrono>

#include "fli/fli_format.h"

namespace movirak::quickfli {

// When each frame is due: the exact time the frames so far stood for,
// counted from the start, so that no rounding adds up however long it
// plays; and whether a frame comes too late to be worth drawing.
class FrameSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FrameSchedule(Clock::time_point start) : start_(start) {}

  // The frame just shown stands for delay; the next is due after it.
  void advance(fli::FrameTime delay) { elapsed_ += delay; }
  Clock::time_point due() const { return start_ + std::chrono::round<Clock::duration>(elapsed_); }
  // A frame whose successor is already due is dropped rather than drawn.
  bool late(Clock::time_point now, fli::FrameTime delay) const {
    return now >= start_ + std::chrono::round<Clock::duration>(elapsed_ + delay);
  }
  // Counts afresh from now, as after a stop: what was missed is not made up.
  void restart(Clock::time_point now) {
    start_ = now;
    elapsed_ = {};
  }

 private:
  Clock::time_point start_;
  fli::FrameTime elapsed_{};
};

}  // namespace movirak::quickfli
