#pragma once

#include <cstdint>
#include <vector>

#include "fli/fli_format.h"

namespace movirak::fli {

// Writes an FLI: COLOR_64 palettes (each value kept to its top six bits),
// BYTE_RUN for the first picture, DELTA_FLI after it, BLACK or FLI_COPY
// wherever they are smaller, and the ring frame. speed is in 1/70 s.
std::vector<std::uint8_t> encodeFli(const std::vector<Picture>& frames, std::uint16_t speed);

// How wide a pixel is shown: aspectX pixels across as long as aspectY down.
struct PixelAspect {
  std::uint16_t x = 0, y = 0;
};

// Writes an FLC of any size: COLOR_256, BYTE_RUN first, DELTA_FLC after, and
// the ring frame. speed is in milliseconds. Without an aspect a 320 x 200
// picture gets a PC screen's 6:5, any other none.
std::vector<std::uint8_t> encodeFlc(const std::vector<Picture>& frames, std::uint32_t speed, PixelAspect aspect = {});

}  // namespace movirak::fli
