#pragma once

#include <cstdint>
#include <span>

#include "fli/fli_format.h"

namespace movirak::fli {

// Each applies one chunk's data to the picture. Every count is checked
// against the data (DecodeError when the data ends early); pixels that a
// packet puts outside the picture are dropped. The pixel decoders return
// how many bytes of the data they left unread.
void decodeColour(Picture& picture, std::span<const std::uint8_t> data, bool sixBit);
std::size_t decodeByteRun(Picture& picture, std::span<const std::uint8_t> data);
std::size_t decodeDeltaFli(Picture& picture, std::span<const std::uint8_t> data);
std::size_t decodeDeltaFlc(Picture& picture, std::span<const std::uint8_t> data);
void decodeCopy(Picture& picture, std::span<const std::uint8_t> data);
void decodeBlack(Picture& picture);

}  // namespace movirak::fli
