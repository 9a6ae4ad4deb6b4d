#pragma once

#include <cstdint>
#include <span>

#include "fli/chunk_decoders.h"
#include "fli/fli_format.h"

namespace movirak::fli {

// The chunks of the high-colour kinds, whose pixels are colours of two or
// three bytes. Each checks its counts against the data as the 8-bit ones do,
// drops what falls outside the picture, and says how its data was read.

// BYTE_RUN as these files have it: runs of bytes, not of pixels, over each
// line's bytes.
ChunkRead decodeByteRunOfBytes(Picture& picture, std::span<const std::uint8_t> data);
// Runs of whole pixels: a count above 0 repeats one pixel, below 0 copies.
ChunkRead decodePixelRun(Picture& picture, std::span<const std::uint8_t> data);
// DELTA_FLC's words of lines, its packets of whole pixels: a skip in pixels,
// a count above 0 copies, below 0 repeats one pixel.
ChunkRead decodePixelDelta(Picture& picture, std::span<const std::uint8_t> data);
// The whole picture, each line an even number of pixels long (a line of odd
// width has one more), as ffmpeg reads these files.
void decodePixelCopy(Picture& picture, std::span<const std::uint8_t> data);

}  // namespace movirak::fli
