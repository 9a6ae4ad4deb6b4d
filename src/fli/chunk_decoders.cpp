#include "fli/chunk_decoders.h"

#include <algorithm>

#include "fli/byte_reader.h"

namespace movirak::fli {

namespace {

[[noreturn]] void damaged(const std::string& what) { throw DecodeError(what); }

// The start of row y, after checking that the picture has it.
std::uint8_t* row(Picture& picture, std::size_t y, const char* chunk) {
  if (y >= picture.height) damaged(std::string(chunk) + " chunk writes below the picture");
  return picture.pixels.data() + y * picture.width;
}

void checkRun(std::size_t x, std::size_t count, std::size_t width, const char* chunk) {
  if (x > width || count > width - x) damaged(std::string(chunk) + " chunk runs past the end of a line");
}

}  // namespace

void decodeColour(Picture& picture, std::span<const std::uint8_t> data, bool sixBit) {
  ByteReader in(data, sixBit ? "COLOR_64" : "COLOR_256");
  const std::uint16_t packets = in.u16();
  std::size_t index = 0;
  for (std::uint16_t p = 0; p < packets; ++p) {
    index += in.u8();
    std::size_t changes = in.u8();
    if (changes == 0) changes = 256;
    for (std::size_t c = 0; c < changes; ++c) {
      Rgb& entry = picture.palette[index++ & 0xff];
      const auto rgb = in.take(3);
      entry = sixBit ? Rgb{expandSixBits(rgb[0] & 0x3f), expandSixBits(rgb[1] & 0x3f), expandSixBits(rgb[2] & 0x3f)}
                     : Rgb{rgb[0], rgb[1], rgb[2]};
    }
  }
}

void decodeByteRun(Picture& picture, std::span<const std::uint8_t> data) {
  ByteReader in(data, "BYTE_RUN");
  for (std::size_t y = 0; y < picture.height; ++y) {
    std::uint8_t* line = row(picture, y, "BYTE_RUN");
    in.u8();  // the packet count: lines are decoded by width instead
    std::size_t x = 0;
    while (x < picture.width) {
      const int count = in.s8();
      if (count > 0) {
        checkRun(x, static_cast<std::size_t>(count), picture.width, "BYTE_RUN");
        std::fill_n(line + x, count, in.u8());
        x += static_cast<std::size_t>(count);
      } else if (count < 0) {
        const auto length = static_cast<std::size_t>(-count);
        checkRun(x, length, picture.width, "BYTE_RUN");
        const auto bytes = in.take(length);
        std::copy(bytes.begin(), bytes.end(), line + x);
        x += length;
      }
    }
  }
}

void decodeDeltaFli(Picture& picture, std::span<const std::uint8_t> data) {
  ByteReader in(data, "DELTA_FLI");
  std::size_t y = in.u16();
  const std::uint16_t lines = in.u16();
  for (std::uint16_t l = 0; l < lines; ++l, ++y) {
    std::uint8_t* line = row(picture, y, "DELTA_FLI");
    const std::uint8_t packets = in.u8();
    std::size_t x = 0;
    for (std::uint8_t p = 0; p < packets; ++p) {
      x += in.u8();
      const int size = in.s8();
      if (size > 0) {
        checkRun(x, static_cast<std::size_t>(size), picture.width, "DELTA_FLI");
        const auto bytes = in.take(static_cast<std::size_t>(size));
        std::copy(bytes.begin(), bytes.end(), line + x);
        x += static_cast<std::size_t>(size);
      } else if (size < 0) {
        const auto length = static_cast<std::size_t>(-size);
        checkRun(x, length, picture.width, "DELTA_FLI");
        std::fill_n(line + x, length, in.u8());
        x += length;
      }
    }
  }
}

void decodeDeltaFlc(Picture& picture, std::span<const std::uint8_t> data) {
  ByteReader in(data, "DELTA_FLC");
  const std::uint16_t lines = in.u16();
  std::size_t y = 0;
  for (std::uint16_t l = 0; l < lines;) {
    const std::uint16_t word = in.u16();
    switch (word & 0xC000) {
      case 0xC000:  // skip lines
        y += static_cast<std::size_t>(-static_cast<std::int16_t>(word));
        continue;
      case 0x8000:  // the last pixel of an odd-width line; the packet count follows
        row(picture, y, "DELTA_FLC")[picture.width - 1] = static_cast<std::uint8_t>(word & 0xff);
        continue;
      case 0x4000:
        damaged("DELTA_FLC chunk has an undefined opcode");
      default:
        break;
    }
    std::uint8_t* line = row(picture, y, "DELTA_FLC");
    std::size_t x = 0;
    for (std::uint16_t p = 0; p < word; ++p) {
      x += in.u8();
      const int count = in.s8();
      if (count > 0) {
        const auto length = 2 * static_cast<std::size_t>(count);
        checkRun(x, length, picture.width, "DELTA_FLC");
        const auto bytes = in.take(length);
        std::copy(bytes.begin(), bytes.end(), line + x);
        x += length;
      } else if (count < 0) {
        const auto length = 2 * static_cast<std::size_t>(-count);
        checkRun(x, length, picture.width, "DELTA_FLC");
        const std::uint8_t first = in.u8();
        const std::uint8_t second = in.u8();
        for (std::size_t i = 0; i < length; i += 2) {
          line[x + i] = first;
          line[x + i + 1] = second;
        }
        x += length;
      }
    }
    ++y;
    ++l;
  }
}

void decodeCopy(Picture& picture, std::span<const std::uint8_t> data) {
  if (data.size() < picture.pixels.size()) damaged("FLI_COPY chunk is shorter than the picture");
  std::copy_n(data.begin(), picture.pixels.size(), picture.pixels.begin());
}

void decodeBlack(Picture& picture) { std::fill(picture.pixels.begin(), picture.pixels.end(), 0); }

}  // namespace movirak::fli
