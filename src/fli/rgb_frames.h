#pragma once

#include <cstdint>
#include <vector>

#include "fli/fli_format.h"

namespace movirak::fli {

// Appends the picture as packed RGB24 rows, top to bottom.
void appendRgb24(const Picture& picture, std::vector<std::uint8_t>& out);

// Every frame the file holds, the ring frame last, as RGB24, and what was
// wrong if decoding stopped early. DecodeError when it is no animation.
struct DecodedFrames {
  std::vector<std::vector<std::uint8_t>> frames;
  std::string problem;
};
DecodedFrames decodeAllRgb24(std::vector<std::uint8_t> file);

}  // namespace movirak::fli
