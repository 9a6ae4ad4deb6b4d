#pragma once

#include <cstdint>

#include "base/rgb.h"

namespace movirak::quickfli {

// The palette index nearest to a colour among the 16 ANSI colours as xterm
// shows them by default.
std::uint8_t nearest16(int r, int g, int b);

// A palette index for a colour with ordered dithering, in xterm's 256
// colours (its 6 x 6 x 6 cube and grey ramp, which every such terminal
// shares) or the 16: threshold (0 to 15) comes from the cell's place in a
// 4 x 4 Bayer matrix, so that a colour between two of the palette's shows as
// a pattern of both in their proportion, the same on every frame, instead of
// as bands. A colour the palette holds is kept as it is; a threshold below 0
// asks for the nearest colour, undithered, as a flat area wants.
int ditherThreshold(int x, int y);
std::uint8_t dithered256(int r, int g, int b, int threshold);
std::uint8_t dithered16(int r, int g, int b, int threshold);

// What an index shows, in the palettes above.
Rgb colourOf256(std::uint8_t index);
Rgb colourOf16(std::uint8_t index);

}  // namespace movirak::quickfli
