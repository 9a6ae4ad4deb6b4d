#pragma once

#include <chrono>

namespace movirak::quickfli {

// When each frame is due, counted from the start so that no delay adds up,
// and whether a frame comes too late to be worth drawing.
class FrameSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FrameSchedule(Clock::time_point start) : due_(start) {}

  // The frame just shown stands for delay; the next is due after it.
  void advance(std::chrono::milliseconds delay) { due_ += delay; }
  Clock::time_point due() const { return due_; }
  // A frame whose successor is already due is dropped rather than drawn.
  bool late(Clock::time_point now, std::chrono::milliseconds delay) const { return now >= due_ + delay; }

 private:
  Clock::time_point due_;
};

}  // namespace movirak::quickfli
