#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "base/rgb.h"

namespace movirak::fli {

enum class FileType : std::uint16_t { fli = 0xAF11, flc = 0xAF12 };
// The FLC of Dave's Targa Animator, of any depth: read as an FLC.
inline constexpr std::uint16_t targaFlcMagic = 0xAF44;

enum class ChunkType : std::uint16_t {
  color256 = 4,
  deltaFlc = 7,
  color64 = 11,
  deltaFli = 12,
  black = 13,
  byteRun = 15,
  fliCopy = 16,
  postageStamp = 18,
  // Dave's Targa Animator's, in high-colour files: runs and copies of whole pixels.
  pixelRun = 25,
  pixelCopy = 26,
  pixelDelta = 27,
  frame = 0xF1FA,
  // Some old writers typed frame chunks so; they hold frames as any other.
  oldFrame = 0xF5FA,
};

inline bool isFrameChunk(std::uint16_t type) {
  return type == static_cast<std::uint16_t>(ChunkType::frame) || type == static_cast<std::uint16_t>(ChunkType::oldFrame);
}

// How a picture's pixels are stored: palette indexes, or colours of their
// own, little-endian (5 bits a channel, 5-6-5 bits, or bytes blue green red).
enum class PixelFormat : std::uint8_t { indexed, rgb555, rgb565, bgr24 };

inline std::size_t bytesPerPixel(PixelFormat format) {
  return format == PixelFormat::indexed ? 1 : format == PixelFormat::bgr24 ? 3 : 2;
}

inline constexpr std::size_t headerSize = 128;
inline constexpr std::size_t frameHeaderSize = 16;
inline constexpr std::size_t chunkHeaderSize = 6;
// The largest picture the player takes on: far beyond any real animation,
// small enough that a lying header cannot ask for much memory.
inline constexpr std::size_t largestPicture = 4096 * 4096;
// How long a frame stands, exactly: 1/7000 s counts both the FLI's 1/70 s
// and the FLC's milliseconds without rounding.
using FrameTime = std::chrono::duration<std::int64_t, std::ratio<1, 7000>>;
// A speed of 0 plays at 5/70 s a frame, the FLI default.
inline constexpr FrameTime defaultDelay{500};

using movirak::Rgb;
using Palette = std::array<Rgb, 256>;

struct Header {
  FileType type = FileType::fli;
  std::uint32_t fileSize = 0;
  std::uint16_t frames = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t depth = 8;
  PixelFormat format = PixelFormat::indexed;
  // FLI: in 1/70 s; FLC: in milliseconds.
  std::uint32_t speed = 0;
  // An FLC's pixel shape: aspectX pixels across are as long as aspectY
  // down (6:5 for 320 x 200 on a 4:3 screen); 0 where the writer left it out.
  std::uint16_t aspectX = 0;
  std::uint16_t aspectY = 0;

  // How long a frame stands when the file's speed rules.
  FrameTime frameDelay() const;
  // The shown picture's width over its height: the writer's pixel shape
  // where it gave one; else a 320 x 200 picture fills a PC's 4:3 screen and
  // any other has square pixels.
  double shape() const;
};

// One picture, row by row: palette indexes and the palette they index, or
// colours of their own in the format's bytes.
struct Picture {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> pixels;
  Palette palette{};
  PixelFormat format = PixelFormat::indexed;
  friend bool operator==(const Picture&, const Picture&) = default;
};

// The 6-bit palette value as 8 bits, as VGA hardware spreads it.
inline std::uint8_t expandSixBits(std::uint8_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }
inline std::uint8_t expandFiveBits(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }

// The colour of pixel number i of a picture of any format.
inline Rgb colourAt(const Picture& picture, std::size_t i) {
  const std::uint8_t* p = picture.pixels.data() + i * bytesPerPixel(picture.format);
  switch (picture.format) {
    case PixelFormat::indexed:
      return picture.palette[p[0]];
    case PixelFormat::rgb555: {
      const unsigned v = p[0] | (p[1] << 8);
      return {expandFiveBits((v >> 10) & 31), expandFiveBits((v >> 5) & 31), expandFiveBits(v & 31)};
    }
    case PixelFormat::rgb565: {
      const unsigned v = p[0] | (p[1] << 8);
      return {expandFiveBits(v >> 11), expandSixBits(static_cast<std::uint8_t>((v >> 5) & 63)), expandFiveBits(v & 31)};
    }
    case PixelFormat::bgr24:
      return {p[2], p[1], p[0]};
  }
  return {};
}

}  // namespace movirak::fli
