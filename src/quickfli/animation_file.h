#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace movirak::quickfli {

// The largest file taken as an animation.
inline constexpr std::size_t largestAnimationFile = 256u << 20;

struct AnimationBytes {
  std::vector<std::uint8_t> bytes;
  std::string error;  // why there are none; empty when read
};

// Reads up to wanted bytes of the animation at path (the whole file by
// default). Only a regular file is read, and opening never waits: a FIFO or
// a device is refused, as is a directory, each with a plain message.
AnimationBytes readAnimation(const std::string& path, std::size_t wanted = largestAnimationFile);

}  // namespace movirak::quickfli
