#pragma once

#include <cstdint>

namespace movirak::quickfli {

// The palette index nearest to a colour: in xterm's 256-colour palette
// (its 6 x 6 x 6 cube and grey ramp, which every such terminal shares), or
// among the 16 ANSI colours as xterm shows them by default.
std::uint8_t nearest256(int r, int g, int b);
std::uint8_t nearest16(int r, int g, int b);

}  // namespace movirak::quickfli
