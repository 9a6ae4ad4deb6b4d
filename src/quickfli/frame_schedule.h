#pragma once

#include <array>
#include <chrono>
#include <cstddef>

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

// The rate frames are drawn at: the frames drawn over the last second or
// so, which a slow terminal or a high speed keeps below the file's own rate.
class DrawnRate {
 public:
  using Clock = FrameSchedule::Clock;

  void drawn(Clock::time_point when) {
    times_[next_] = when;
    next_ = (next_ + 1) % times_.size();
    if (count_ < times_.size()) ++count_;
    // Only the last second counts: older draws say nothing of now.
    while (count_ > 1 && when - times_[(next_ + times_.size() - count_) % times_.size()] > std::chrono::seconds(1)) {
      --count_;
    }
  }
  // Frames a second; nominal until two frames have been drawn within a second.
  double perSecond(double nominal) const {
    if (count_ < 2) return nominal;
    const Clock::time_point last = times_[(next_ + times_.size() - 1) % times_.size()];
    const Clock::time_point first = times_[(next_ + times_.size() - count_) % times_.size()];
    const double seconds = std::chrono::duration<double>(last - first).count();
    return seconds > 0 ? static_cast<double>(count_ - 1) / seconds : nominal;
  }
  // After a pause or a stop the draws before it say nothing of the rate.
  void restart() { count_ = 0; }

 private:
  std::array<Clock::time_point, 256> times_{};
  std::size_t next_ = 0, count_ = 0;
};

}  // namespace movirak::quickfli
