#pragma once

#include <cstdint>
#include <span>

#include "fli/fli_format.h"

namespace movirak::fli {

// Each applies one chunk's data to the picture, checking every count, skip
// and run against the data and the picture; DecodeError when one is off.
void decodeColour(Picture& picture, std::span<const std::uint8_t> data, bool sixBit);
void decodeByteRun(Picture& picture, std::span<const std::uint8_t> data);
void decodeDeltaFli(Picture& picture, std::span<const std::uint8_t> data);
void decodeDeltaFlc(Picture& picture, std::span<const std::uint8_t> data);
void decodeCopy(Picture& picture, std::span<const std::uint8_t> data);
void decodeBlack(Picture& picture);

}  // namespace movirak::fli
