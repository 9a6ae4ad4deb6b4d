#pragma once

#include <cstdint>
#include <vector>

#include "fli/fli_format.h"

namespace movirak::fli {

// Writes an FLI: COLOR_64 palettes (each value kept to its top six bits),
// BYTE_RUN for the first picture, DELTA_FLI after it, BLACK or FLI_COPY
// wherever they are smaller, and the ring frame. speed is in 1/70 s.
std::vector<std::uint8_t> encodeFli(const std::vector<Picture>& frames, std::uint16_t speed);

// Writes an FLC of any size: COLOR_256, BYTE_RUN first, DELTA_FLC after, and
// the ring frame. speed is in milliseconds.
std::vector<std::uint8_t> encodeFlc(const std::vector<Picture>& frames, std::uint32_t speed);

}  // namespace movirak::fli
