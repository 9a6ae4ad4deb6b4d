#pragma once

#include <cstdint>
#include <span>

#include "fli/fli_format.h"

namespace movirak::fli {

// Each applies one chunk's data to the picture. Every count is checked
// against the data (DecodeError when the data ends early); pixels that a
// packet puts outside the picture are dropped.

// How a pixel chunk's data was read: the bytes it left unread, and whether
// some packet strayed past its line's end or a line below the picture. A
// chunk read as it was written may end before its size (writers leave unused
// bytes); one that strays and leaves bytes was written in another kind.
struct ChunkRead {
  std::size_t unread = 0;
  bool strayed = false;
};

void decodeColour(Picture& picture, std::span<const std::uint8_t> data, bool sixBit);
ChunkRead decodeByteRun(Picture& picture, std::span<const std::uint8_t> data);
ChunkRead decodeDeltaFli(Picture& picture, std::span<const std::uint8_t> data);
ChunkRead decodeDeltaFlc(Picture& picture, std::span<const std::uint8_t> data);
void decodeCopy(Picture& picture, std::span<const std::uint8_t> data);
void decodeBlack(Picture& picture);

}  // namespace movirak::fli
