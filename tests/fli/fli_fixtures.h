#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fli/fli_format.h"
#include "fli/little_endian.h"

namespace movirak::fli::testing {

// A palette whose values survive six bits, so an FLI keeps them exactly.
inline Palette randomPalette(std::mt19937& random, bool sixBit) {
  Palette palette;
  std::uniform_int_distribution<int> value(0, 255), six(0, 63);
  for (Rgb& rgb : palette) {
    if (sixBit) {
      rgb = {expandSixBits(static_cast<std::uint8_t>(six(random))), expandSixBits(static_cast<std::uint8_t>(six(random))),
             expandSixBits(static_cast<std::uint8_t>(six(random)))};
    } else {
      rgb = {static_cast<std::uint8_t>(value(random)), static_cast<std::uint8_t>(value(random)),
             static_cast<std::uint8_t>(value(random))};
    }
  }
  return palette;
}

// Frames with a mix of what an animation does: moving blocks, noise, still
// stretches, a black frame and palette changes.
inline std::vector<Picture> mixedFrames(std::mt19937& random, std::uint16_t width, std::uint16_t height, int count,
                                        bool sixBit) {
  std::vector<Picture> frames;
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(std::size_t{width} * height, 0);
  picture.palette = randomPalette(random, sixBit);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int f = 0; f < count; ++f) {
    switch (f % 6) {
      case 0:  // a gradient with runs
        for (std::size_t y = 0; y < height; ++y)
          for (std::size_t x = 0; x < width; ++x) picture.pixels[y * width + x] = static_cast<std::uint8_t>((x / 5 + y + f) & 0xff);
        break;
      case 1: {  // a block moves
        const std::size_t bx = static_cast<std::size_t>(byte(random)) % width, by = static_cast<std::size_t>(byte(random)) % height;
        for (std::size_t y = by; y < std::min<std::size_t>(height, by + 17); ++y)
          for (std::size_t x = bx; x < std::min<std::size_t>(width, bx + 23); ++x) picture.pixels[y * width + x] = static_cast<std::uint8_t>(byte(random) & 7);
        break;
      }
      case 2:  // scattered dots and a far-apart pair on one line
        for (int i = 0; i < 40; ++i) picture.pixels[static_cast<std::size_t>(byte(random) * 997 + i) % picture.pixels.size()] = static_cast<std::uint8_t>(byte(random));
        picture.pixels[0] ^= 1;
        picture.pixels[width - 1] ^= 2;
        break;
      case 3:  // noise: no compression pays
        for (auto& p : picture.pixels) p = static_cast<std::uint8_t>(byte(random));
        break;
      case 4:  // black
        std::fill(picture.pixels.begin(), picture.pixels.end(), 0);
        break;
      default:  // the palette changes, the picture does not
        for (int i = 0; i < 5; ++i) picture.palette[static_cast<std::size_t>(byte(random))] = randomPalette(random, sixBit)[0];
        break;
    }
    frames.push_back(picture);
  }
  return frames;
}

// The chunk types found in a file's frames.
inline std::vector<std::uint16_t> chunkTypes(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint16_t> types;
  const auto u16 = [&](std::size_t at) { return getU16(file, at); };
  const auto u32 = [&](std::size_t at) { return getU32(file, at); };
  for (std::size_t at = headerSize; at + 6 <= file.size();) {
    const std::uint32_t size = u32(at);
    types.push_back(u16(at + 4));
    if (u16(at + 4) == static_cast<std::uint16_t>(ChunkType::frame)) {
      std::size_t c = at + frameHeaderSize;
      for (int i = 0; i < u16(at + 6); ++i) {
        types.push_back(u16(c + 4));
        c += u32(c);
      }
    }
    if (size == 0) break;
    at += size;
  }
  return types;
}

// Inserts a chunk of the given type and payload as the first chunk of frame number (1-based).
inline std::vector<std::uint8_t> withExtraChunk(std::vector<std::uint8_t> file, int frame, std::uint16_t type,
                                                const std::vector<std::uint8_t>& payload) {
  std::size_t at = headerSize;
  for (int f = 1; f < frame; ++f) at += getU32(file, at);
  std::vector<std::uint8_t> chunk;
  const auto size = static_cast<std::uint32_t>(6 + payload.size());
  putU32(chunk, size);
  putU16(chunk, type);
  chunk.insert(chunk.end(), payload.begin(), payload.end());
  file.insert(file.begin() + static_cast<long>(at + frameHeaderSize), chunk.begin(), chunk.end());
  setU32(file, at, getU32(file, at) + size);
  file[at + 6] = static_cast<std::uint8_t>(file[at + 6] + 1);
  setU32(file, 0, file.size());
  return file;
}

}  // namespace movirak::fli::testing
