#pragma once

// A writer of the high-colour FLC kinds, for the tests: frames of colours of
// their own, in every chunk those files hold.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "fli/fli_format.h"
#include "fli/little_endian.h"

namespace movirak::fli::testing {

struct HighColourKind {
  std::uint16_t magic;  // 0xAF12, or Dave's Targa Animator's 0xAF44
  std::uint16_t depth;  // 15, 16 or 24
  PixelFormat format;   // how a player reads those
  // Frame 1 in runs of bytes (BYTE_RUN) or of pixels (Targa's run chunk).
  ChunkType firstChunk;
};

// Frames in the kind's format: gradients, a moving block, noise, a black frame.
inline std::vector<Picture> highColourFrames(std::mt19937& random, PixelFormat format, std::uint16_t width,
                                             std::uint16_t height, int count) {
  const std::size_t bytes = bytesPerPixel(format);
  std::uniform_int_distribution<int> byte(0, 255);
  const auto pixelValue = [&](std::uint32_t v, std::uint8_t* at) {
    if (format == PixelFormat::rgb555) v &= 0x7fff;
    for (std::size_t b = 0; b < bytes; ++b) at[b] = static_cast<std::uint8_t>(v >> (8 * b));
  };
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.format = format;
  picture.pixels.assign(std::size_t{width} * height * bytes, 0);
  std::vector<Picture> frames;
  for (int f = 0; f < count; ++f) {
    std::uint8_t* pixels = picture.pixels.data();
    switch (f % 5) {
      case 0:  // bands of one colour: runs of pixels, not of bytes
        for (std::size_t y = 0; y < height; ++y)
          for (std::size_t x = 0; x < width; ++x)
            pixelValue(static_cast<std::uint32_t>(((x / 6 + y / 3 + static_cast<std::size_t>(f)) * 0x10913) & 0xffffff),
                       pixels + (y * width + x) * bytes);
        break;
      case 1: {  // a block moves, and the line's last pixel changes
        const std::size_t bx = static_cast<std::size_t>(byte(random)) % width, by = static_cast<std::size_t>(byte(random)) % height;
        const auto colour = static_cast<std::uint32_t>(byte(random) * 0x10101);
        for (std::size_t y = by; y < std::min<std::size_t>(height, by + 5); ++y)
          for (std::size_t x = bx; x < std::min<std::size_t>(width, bx + 9); ++x) pixelValue(colour, pixels + (y * width + x) * bytes);
        pixelValue(0x123456, pixels + (width - 1) * bytes);
        break;
      }
      case 2:  // noise
        for (std::size_t i = 0; i < picture.pixels.size(); i += bytes)
          pixelValue(static_cast<std::uint32_t>(byte(random) | byte(random) << 8 | byte(random) << 16), pixels + i);
        break;
      case 3:  // black
        std::fill(picture.pixels.begin(), picture.pixels.end(), 0);
        break;
      default:  // a few dots
        for (int i = 0; i < 12; ++i)
          pixelValue(static_cast<std::uint32_t>(byte(random) * 0x30201), pixels + (static_cast<std::size_t>(byte(random) * 31 + i) % (std::size_t{width} * height)) * bytes);
        break;
    }
    frames.push_back(picture);
  }
  return frames;
}

namespace detail {

using Bytes = std::vector<std::uint8_t>;

// Runs over units of unitBytes bytes each: a count above 0 repeats a unit,
// below 0 copies that many; one line's packets after a packet count.
inline void appendRuns(Bytes& out, const std::uint8_t* line, std::size_t units, std::size_t unitBytes) {
  const auto same = [&](std::size_t a, std::size_t b) {
    return std::equal(line + a * unitBytes, line + (a + 1) * unitBytes, line + b * unitBytes);
  };
  const std::size_t countAt = out.size();
  out.push_back(0);
  std::size_t packets = 0;
  for (std::size_t x = 0; x < units; ++packets) {
    std::size_t run = 1;
    while (x + run < units && run < 127 && same(x, x + run)) ++run;
    if (run >= 2) {
      out.push_back(static_cast<std::uint8_t>(run));
      out.insert(out.end(), line + x * unitBytes, line + (x + 1) * unitBytes);
      x += run;
      continue;
    }
    std::size_t literal = 1;
    while (x + literal < units && literal < 127 && !(x + literal + 1 < units && same(x + literal, x + literal + 1))) ++literal;
    out.push_back(static_cast<std::uint8_t>(-static_cast<int>(literal)));
    out.insert(out.end(), line + x * unitBytes, line + (x + literal) * unitBytes);
    x += literal;
  }
  out[countAt] = static_cast<std::uint8_t>(std::min<std::size_t>(packets, 255));
}

inline Bytes runChunk(const Picture& picture, bool ofPixels) {
  const std::size_t bytes = bytesPerPixel(picture.format), stride = picture.width * bytes;
  Bytes data;
  for (std::size_t y = 0; y < picture.height; ++y) {
    const std::uint8_t* line = picture.pixels.data() + y * stride;
    if (ofPixels) {
      appendRuns(data, line, picture.width, bytes);
    } else {
      appendRuns(data, line, stride, 1);
    }
  }
  return data;
}

// Lines of packets of whole pixels, unchanged lines skipped by a negative word.
inline Bytes deltaChunk(const Picture& now, const Picture& before) {
  const std::size_t bytes = bytesPerPixel(now.format), stride = now.width * bytes;
  const auto pixel = [&](const Picture& p, std::size_t y, std::size_t x) { return p.pixels.data() + y * stride + x * bytes; };
  const auto changed = [&](std::size_t y, std::size_t x) {
    return !std::equal(pixel(now, y, x), pixel(now, y, x) + bytes, pixel(before, y, x));
  };
  Bytes data;
  putU16(data, 0);
  std::size_t lines = 0, skipped = 0;
  for (std::size_t y = 0; y < now.height; ++y) {
    if (std::equal(pixel(now, y, 0), pixel(now, y, 0) + stride, pixel(before, y, 0))) {
      ++skipped;
      continue;
    }
    if (skipped > 0) putU16(data, 0x10000 - skipped);
    skipped = 0;
    const std::size_t countAt = data.size();
    putU16(data, 0);
    std::size_t packets = 0, x = 0, last = 0;
    while (true) {
      while (x < now.width && !changed(y, x)) ++x;
      if (x == now.width) break;
      while (x - last > 255) {  // an empty packet carries a long skip
        data.insert(data.end(), {255, 0});
        last += 255;
        ++packets;
      }
      std::size_t end = x;
      while (end < now.width && end - x < 127 && changed(y, end)) ++end;
      data.push_back(static_cast<std::uint8_t>(x - last));
      bool run = end - x >= 2;
      for (std::size_t i = x + 1; run && i < end; ++i) run = std::equal(pixel(now, y, x), pixel(now, y, x) + bytes, pixel(now, y, i));
      if (run) {
        data.push_back(static_cast<std::uint8_t>(-static_cast<int>(end - x)));
        data.insert(data.end(), pixel(now, y, x), pixel(now, y, x) + bytes);
      } else {
        data.push_back(static_cast<std::uint8_t>(end - x));
        data.insert(data.end(), pixel(now, y, x), pixel(now, y, end));
      }
      ++packets;
      x = last = end;
    }
    data[countAt] = static_cast<std::uint8_t>(packets & 0xff);
    data[countAt + 1] = static_cast<std::uint8_t>(packets >> 8);
    ++lines;
  }
  data[0] = static_cast<std::uint8_t>(lines & 0xff);
  data[1] = static_cast<std::uint8_t>(lines >> 8);
  return data;
}

inline void appendFrame(Bytes& out, const std::vector<std::pair<ChunkType, Bytes>>& chunks) {
  const std::size_t start = out.size();
  putU32(out, 0);
  putU16(out, static_cast<std::uint16_t>(ChunkType::frame));
  putU16(out, chunks.size());
  out.resize(out.size() + 8, 0);
  for (const auto& [type, data] : chunks) {
    putU32(out, 6 + data.size() + data.size() % 2);
    putU16(out, static_cast<std::uint16_t>(type));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2) out.push_back(0);
  }
  setU32(out, start, out.size() - start);
}

}  // namespace detail

// Writes frames of the kind's format: frame 1 in its first chunk, after a
// palette chunk such files carry for nothing; then, frame by frame, DELTA_FLC,
// Targa's delta, FLI_COPY, Targa's copy, and BLACK for a black frame; and the
// ring frame. speed is in milliseconds.
inline std::vector<std::uint8_t> encodeHighColour(const std::vector<Picture>& frames, const HighColourKind& kind,
                                                  std::uint32_t speed) {
  using detail::Bytes;
  const Picture& first = frames.front();
  Bytes out(headerSize, 0);
  setU32(out, 4, kind.magic | (frames.size() << 16));
  setU32(out, 8, first.width | (std::uint32_t{first.height} << 16));
  setU32(out, 12, kind.depth | (3u << 16));
  setU32(out, 16, speed);
  const auto chunksFor = [&](const Picture& now, const Picture* before, std::size_t number) {
    std::vector<std::pair<ChunkType, Bytes>> chunks;
    if (!before) {
      chunks.push_back({ChunkType::color256, {1, 0, 1, 0, 10, 20, 30}});
      chunks.push_back({kind.firstChunk, detail::runChunk(now, kind.firstChunk == ChunkType::pixelRun)});
      return chunks;
    }
    if (std::all_of(now.pixels.begin(), now.pixels.end(), [](std::uint8_t b) { return b == 0; })) {
      chunks.push_back({ChunkType::black, {}});
      return chunks;
    }
    // Copies keep each line an even number of pixels long.
    const std::size_t bytes = bytesPerPixel(now.format), stride = now.width * bytes;
    detail::Bytes copy;
    for (std::size_t y = 0; y < now.height; ++y) {
      copy.insert(copy.end(), now.pixels.begin() + static_cast<long>(y * stride), now.pixels.begin() + static_cast<long>((y + 1) * stride));
      if (now.width % 2) copy.insert(copy.end(), bytes, 0x5a);
    }
    switch (number % 4) {
      case 0:
        chunks.push_back({ChunkType::deltaFlc, detail::deltaChunk(now, *before)});
        break;
      case 1:
        chunks.push_back({ChunkType::pixelDelta, detail::deltaChunk(now, *before)});
        break;
      case 2:
        chunks.push_back({ChunkType::fliCopy, copy});
        break;
      default:
        chunks.push_back({ChunkType::pixelCopy, copy});
        break;
    }
    return chunks;
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (i == 1) setU32(out, 84, out.size());
    detail::appendFrame(out, chunksFor(frames[i], i ? &frames[i - 1] : nullptr, i));
  }
  setU32(out, 80, headerSize);
  detail::appendFrame(out, chunksFor(frames.front(), &frames.back(), 0));
  setU32(out, 0, out.size());
  return out;
}

}  // namespace movirak::fli::testing
