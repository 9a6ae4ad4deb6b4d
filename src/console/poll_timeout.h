#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace movirak {

// The timeout poll() takes to wait until when: whole milliseconds rounded
// up, never below 0 nor past a day; -1, no limit, for no deadline.
inline int pollTimeout(std::optional<std::chrono::steady_clock::time_point> when) {
  if (!when) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*when - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 24 * 3600 * 1000));
}

}  // namespace movirak
