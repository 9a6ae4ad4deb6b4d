#pragma once

#include <cstdint>
#include <span>

#include "fli/fli_format.h"

namespace movirak::fli {

// Each applies one chunk's data to the picture. Every count is checked
// against the data (DecodeError when the data ends early); pixels that a
// packet puts outside the picture are dropped.
void decodeColour(Picture& picture, std::span<const std::uint8_t> data, bool sixBit);
void decodeByteRun(Picture& picture, std::span<const std::uint8_t> data);
void decodeDeltaFli(Picture& picture, std::span<const std::uint8_t> data);
void decodeDeltaFlc(Picture& picture, std::span<const std::uint8_t> data);
void decodeCopy(Picture& picture, std::span<const std::uint8_t> data);
void decodeBlack(Picture& picture);

}  // namespace movirak::fli
