/*
 * Unpacks run-length, delta and raw chunks into pictures whose pixels take two or three bytes. The
 * packet decoders read counts and data through a ByteReader and write clipped to the line, so a
 * packet's data is consumed in full even where little of it lands. They return what they left
 * unread and whether they strayed, and Decoder::decodeFrameAt rejects a chunk that strayed with
 * more than one byte left. The delta decoder changes only the pixels its packets cover, so it
 * needs the preceding frame's picture in place.
 */
#include "fli/direct_chunk_decoders.h"

#include <algorithm>

#include "fli/byte_reader.h"

namespace movirak::fli {

namespace {

// One line of the picture, addressed in pixels of the picture's own size;
// what falls outside the line is dropped.
class PixelLine {
 public:
  // A y below the picture gives a line of width 0 and a null pointer; fitting() then returns 0, so
  // copy and fill never touch the pointer.
  PixelLine(Picture& picture, std::size_t y)
      : bytes_(fli::bytesPerPixel(picture.format)),
        line_(y < picture.height ? picture.pixels.data() + y * picture.width * bytes_ : nullptr),
        width_(y < picture.height ? picture.width : 0) {}

  std::size_t bytesPerPixel() const { return bytes_; }

  // count pixels from x, given one after the other.
  void copy(std::size_t x, std::span<const std::uint8_t> pixels) {
    if (const std::size_t n = fitting(x, pixels.size() / bytes_)) std::copy_n(pixels.begin(), n * bytes_, line_ + x * bytes_);
  }
  // count pixels from x, each the one given.
  void fill(std::size_t x, std::size_t count, std::span<const std::uint8_t> pixel) {
    const std::size_t n = fitting(x, count);
    if (n == 0) return;
    std::uint8_t* at = line_ + x * bytes_;
    for (std::size_t left = n; left > 0; --left, at += bytes_) std::copy_n(pixel.begin(), bytes_, at);
  }
  // The line as bytes, for runs of bytes.
  std::span<std::uint8_t> bytes() { return {line_, width_ * bytes_}; }

 private:
  // Tests x first because width_ - x would wrap around for an x past the end. With a width of 10,
  // x = 8 and count = 5, 2 pixels fit.
  std::size_t fitting(std::size_t x, std::size_t count) const { return x < width_ ? std::min(count, width_ - x) : 0; }

  std::size_t bytes_;
  std::uint8_t* line_;
  std::size_t width_;
};

}  // namespace

ChunkRead decodeByteRunOfBytes(Picture& picture, std::span<const std::uint8_t> data) {
  ByteReader in(data, "BYTE_RUN");
  bool strayed = false;
  for (std::size_t y = 0; y < picture.height; ++y) {
    const std::span<std::uint8_t> line = PixelLine(picture, y).bytes();
    in.u8();  // the packet count: lines are decoded by their length instead
    std::size_t x = 0;
    while (x < line.size()) {
      const int count = in.s8();
      const auto length = static_cast<std::size_t>(count < 0 ? -count : count);
      const std::size_t fits = std::min(length, line.size() - x);
      if (count > 0) {
        std::fill_n(line.begin() + static_cast<long>(x), fits, in.u8());
      } else if (count < 0) {
        // Takes the whole run though only part may fit, so the next count is read from the right
        // place. With 2 bytes of line left, a count of -5 takes 5 bytes, writes 2 and leaves x 3
        // past the end.
        std::copy_n(in.take(length).begin(), fits, line.begin() + static_cast<long>(x));
      }
      x += length;
    }
    strayed = strayed || x > line.size();
  }
  return {in.left(), strayed};
}

ChunkRead decodePixelRun(Picture& picture, std::span<const std::uint8_t> data) {
  ByteReader in(data, "BYTE_RUN");
  bool strayed = false;
  for (std::size_t y = 0; y < picture.height; ++y) {
    PixelLine line(picture, y);
    in.u8();
    std::size_t x = 0;
    while (x < picture.width) {
      const int count = in.s8();
      const auto length = static_cast<std::size_t>(count < 0 ? -count : count);
      if (count > 0) {
        line.fill(x, length, in.take(line.bytesPerPixel()));
      } else if (count < 0) {
        line.copy(x, in.take(length * line.bytesPerPixel()));
      }
      x += length;
    }
    strayed = strayed || x > picture.width;
  }
  return {in.left(), strayed};
}

ChunkRead decodePixelDelta(Picture& picture, std::span<const std::uint8_t> data) {
  ByteReader in(data, "DELTA_FLC");
  bool strayed = false;
  const std::uint16_t lines = in.u16();
  std::size_t y = 0;
  // l counts only lines with a packet word, so skip words move y without using up the count.
  for (std::uint16_t l = 0; l < lines;) {
    const auto word = static_cast<std::int16_t>(in.u16());
    if (word < 0) {  // lines to skip
      // The word 0xFFFD reads as -3 and moves y down 3 lines.
      y += static_cast<std::size_t>(-static_cast<int>(word));
      continue;
    }
    PixelLine line(picture, y);
    // A word of 0 changes no pixel, so it does not count as straying even below the picture.
    strayed = strayed || (word > 0 && y >= picture.height);
    std::size_t x = 0;
    for (std::int16_t p = 0; p < word; ++p) {
      x += in.u8();
      strayed = strayed || x > picture.width;
      const int count = in.s8();
      const auto length = static_cast<std::size_t>(count < 0 ? -count : count);
      if (count > 0) {
        line.copy(x, in.take(length * line.bytesPerPixel()));
      } else if (count < 0) {
        line.fill(x, length, in.take(line.bytesPerPixel()));
      }
      x += length;
    }
    ++y;
    ++l;
  }
  return {in.left(), strayed};
}

void decodePixelCopy(Picture& picture, std::span<const std::uint8_t> data) {
  const std::size_t stride = std::size_t{picture.width} * bytesPerPixel(picture.format);
  // At 3 bytes a pixel, a width of 5 gives a stride of 15 but 18 stored bytes; the copy below
  // passes over the extra pixel.
  const std::size_t stored = stride + (picture.width % 2) * bytesPerPixel(picture.format);
  // Checked before the first write, because the copies below index data directly, without a
  // ByteReader.
  if (data.size() < stored * picture.height) throw DecodeError("FLI_COPY chunk is shorter than the picture");
  for (std::size_t y = 0; y < picture.height; ++y) {
    std::copy_n(data.begin() + static_cast<long>(y * stored), stride, picture.pixels.begin() + static_cast<long>(y * stride));
  }
}

}  // namespace movirak::fli
