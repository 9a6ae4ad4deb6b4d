#pragma once

#include <cstdint>

namespace movirak {

// A colour at 8 bits a channel: an animation's palette entry, a colour a
// terminal shows, the PC's own.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(Rgb, Rgb) = default;
};

}  // namespace movirak
