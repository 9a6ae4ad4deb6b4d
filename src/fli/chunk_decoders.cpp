#include "fli/chunk_decoders.h"

#include <algorithm>

#include "fli/byte_reader.h"

namespace movirak::fli {

namespace {

[[noreturn]] void damaged(const std::string& what) { throw DecodeError(what); }

// One line of the picture as packets write it. Writers overrun lines by a
// pixel or two (GIMP ends delta lines with a packet at x = width), so what
// falls outside the picture is dropped and the rest decodes; a line below
// the picture takes nothing at all.
class LineWriter {
 public:
  LineWriter(Picture& picture, std::size_t y)
      : line_(y < picture.height ? picture.pixels.data() + y * picture.width : nullptr),
        width_(y < picture.height ? picture.width : 0) {}

  void copy(std::size_t x, std::span<const std::uint8_t> bytes) {
    if (const std::size_t n = fitting(x, bytes.size())) std::copy_n(bytes.begin(), n, line_ + x);
  }
  void fill(std::size_t x, std::size_t count, std::uint8_t value) {
    if (const std::size_t n = fitting(x, count)) std::fill_n(line_ + x, n, value);
  }
  // count pixels of the pair first, second repeated.
  void fillPairs(std::size_t x, std::size_t count, std::uint8_t first, std::uint8_t second) {
    const std::size_t n = fitting(x, count);
    for (std::size_t i = 0; i < n; ++i) line_[x + i] = i % 2 == 0 ? first : second;
  }
  void setLast(std::uint8_t value) {
    if (width_ > 0) line_[width_ - 1] = value;
  }

 private:
  // How many of count pixels from x lie on the line; 0 off it, where no
  // pointer into the picture is ever formed.
  std::size_t fitting(std::size_t x, std::size_t count) const { return x < width_ ? std::min(count, width_ - x) : 0; }

  std::uint8_t* line_;
  std::size_t width_;
};

}  // namespace

void decodeColour(Picture& picture, std::span<const std::uint8_t> data, bool sixBit) {
  // Writers announce more colours than they write (Aseprite counts every
  // colour from the first changed one on): the chunk's own size bounds the
  // packets, and the colours that are there are applied.
  ByteReader in(data, sixBit ? "COLOR_64" : "COLOR_256");
  if (in.left() < 2) return;
  const std::uint16_t packets = in.u16();
  std::size_t index = 0;
  for (std::uint16_t p = 0; p < packets && in.left() >= 2; ++p) {
    index += in.u8();
    std::size_t changes = in.u8();
    if (changes == 0) changes = 256;
    for (std::size_t c = 0; c < changes && in.left() >= 3; ++c) {
      Rgb& entry = picture.palette[index++ & 0xff];
      const auto rgb = in.take(3);
      entry = sixBit ? Rgb{expandSixBits(rgb[0] & 0x3f), expandSixBits(rgb[1] & 0x3f), expandSixBits(rgb[2] & 0x3f)}
                     : Rgb{rgb[0], rgb[1], rgb[2]};
    }
  }
}

ChunkRead decodeByteRun(Picture& picture, std::span<const std::uint8_t> data) {
  ByteReader in(data, "BYTE_RUN");
  bool strayed = false;
  for (std::size_t y = 0; y < picture.height; ++y) {
    LineWriter line(picture, y);
    in.u8();  // the packet count: lines are decoded by width instead
    std::size_t x = 0;
    while (x < picture.width) {
      const int count = in.s8();
      if (count > 0) {
        line.fill(x, static_cast<std::size_t>(count), in.u8());
        x += static_cast<std::size_t>(count);
      } else if (count < 0) {
        const auto length = static_cast<std::size_t>(-count);
        line.copy(x, in.take(length));
        x += length;
      }
    }
    // A line's runs end at its end, unless they were written as another kind.
    strayed = strayed || x > picture.width;
  }
  return {in.left(), strayed};
}

ChunkRead decodeDeltaFli(Picture& picture, std::span<const std::uint8_t> data) {
  ByteReader in(data, "DELTA_FLI");
  bool strayed = false;
  std::size_t y = in.u16();
  const std::uint16_t lines = in.u16();
  for (std::uint16_t l = 0; l < lines; ++l, ++y) {
    LineWriter line(picture, y);
    const std::uint8_t packets = in.u8();
    strayed = strayed || (packets > 0 && y >= picture.height);
    std::size_t x = 0;
    for (std::uint8_t p = 0; p < packets; ++p) {
      x += in.u8();
      strayed = strayed || x > picture.width;
      const int size = in.s8();
      if (size > 0) {
        line.copy(x, in.take(static_cast<std::size_t>(size)));
        x += static_cast<std::size_t>(size);
      } else if (size < 0) {
        const auto length = static_cast<std::size_t>(-size);
        line.fill(x, length, in.u8());
        x += length;
      }
    }
  }
  return {in.left(), strayed};
}

ChunkRead decodeDeltaFlc(Picture& picture, std::span<const std::uint8_t> data) {
  ByteReader in(data, "DELTA_FLC");
  bool strayed = false;
  const std::uint16_t lines = in.u16();
  std::size_t y = 0;
  for (std::uint16_t l = 0; l < lines;) {
    const std::uint16_t word = in.u16();
    switch (word & 0xC000) {
      case 0xC000:  // skip lines
        y += static_cast<std::size_t>(-static_cast<std::int16_t>(word));
        continue;
      case 0x8000:  // the last pixel of an odd-width line; the packet count follows
        LineWriter(picture, y).setLast(static_cast<std::uint8_t>(word & 0xff));
        continue;
      case 0x4000:
        damaged("DELTA_FLC chunk has an undefined opcode");
      default:
        break;
    }
    LineWriter line(picture, y);
    strayed = strayed || (word > 0 && y >= picture.height);
    std::size_t x = 0;
    for (std::uint16_t p = 0; p < word; ++p) {
      x += in.u8();
      strayed = strayed || x > picture.width;
      const int count = in.s8();
      if (count > 0) {
        const auto length = 2 * static_cast<std::size_t>(count);
        line.copy(x, in.take(length));
        x += length;
      } else if (count < 0) {
        const auto length = 2 * static_cast<std::size_t>(-count);
        const std::uint8_t first = in.u8();
        const std::uint8_t second = in.u8();
        line.fillPairs(x, length, first, second);
        x += length;
      }
    }
    ++y;
    ++l;
  }
  return {in.left(), strayed};
}

void decodeCopy(Picture& picture, std::span<const std::uint8_t> data) {
  if (data.size() < picture.pixels.size()) damaged("FLI_COPY chunk is shorter than the picture");
  std::copy_n(data.begin(), picture.pixels.size(), picture.pixels.begin());
}

void decodeBlack(Picture& picture) { std::fill(picture.pixels.begin(), picture.pixels.end(), 0); }

}  // namespace movirak::fli
