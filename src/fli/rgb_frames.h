#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fli/fli_format.h"

namespace movirak::fli {

// Turns decoded frames into packed RGB24 rows, top to bottom. While the
// palette stays, only the indexes that changed since the last frame are
// converted again, since most frames of an animation change little.
class Rgb24Converter {
 public:
  // The picture's RGB24 bytes, valid until the next call.
  std::span<const std::uint8_t> convert(const Picture& picture);

 private:
  void convertAll(const Picture& picture);
  void convertChanged(const Picture& picture);

  std::array<std::uint32_t, 256> colours_{};  // r g b and a spare byte, in memory order
  Palette palette_{};
  std::vector<std::uint8_t> pixels_;  // the last frame's indices
  std::vector<std::uint8_t> rgb_;     // its RGB24 bytes and one spare byte
  bool known_ = false;
};

// Every frame the file holds, the ring frame last, as RGB24, and what was
// wrong if decoding stopped early. DecodeError when it is no animation.
struct DecodedFrames {
  std::vector<std::vector<std::uint8_t>> frames;
  std::string problem;
};
DecodedFrames decodeAllRgb24(std::vector<std::uint8_t> file);

}  // namespace movirak::fli
