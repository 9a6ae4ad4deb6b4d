/*
 * Builds a whole FLI or FLC animation in memory from pictures of one byte a pixel. After the
 * header comes one frame for each picture, then a ring frame that turns the last picture back into
 * the first. A frame is a list of chunks, at most one for the palette and one for the pixels, made
 * by comparing a picture with the one before it; what has not changed gets no chunk. Sizes, counts
 * and offsets known only later are written as 0 and filled in afterwards, so the order of
 * appending matters. checkFrames() must run first, because the comparisons rely on equal picture
 * sizes without testing them.
 */
#include "fli/fli_encoder.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "fli/little_endian.h"

namespace movirak::fli {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Packet counts are signed bytes, so a positive one ends at 127 and a negative one at -128.
// BYTE_RUN repeats on positive counts and copies on negative ones; the deltas do the reverse.
// Hence longestRun limits runs in byteRunChunk(), longestCopy limits copies in deltaPackets(), and
// the opposite case in each may reach 128.
constexpr std::size_t longestCopy = 127;
constexpr std::size_t longestRun = 127;
constexpr std::size_t longestSkip = 255;

// A chunk before it is written: data holds neither the chunk header nor the pad byte, which
// appendChunk() adds.
struct Chunk {
  ChunkType type;
  Bytes data;
};

// The size written counts the header and the pad byte: 5 bytes of data give 6 + 6 = 12. A reader
// that steps by this size lands on the next chunk.
void appendChunk(Bytes& out, const Chunk& chunk) {
  const std::size_t padded = chunk.data.size() + (chunk.data.size() % 2);
  putU32(out, chunkHeaderSize + padded);
  putU16(out, static_cast<std::uint16_t>(chunk.type));
  out.insert(out.end(), chunk.data.begin(), chunk.data.end());
  if (padded != chunk.data.size()) out.push_back(0);
}

// With no chunks this still writes a bare 16-byte frame, which holds the picture for one more
// delay. The start is kept as an index because appending can move the vector's storage.
void appendFrame(Bytes& out, const std::vector<Chunk>& chunks) {
  const std::size_t start = out.size();
  putU32(out, 0);
  putU16(out, static_cast<std::uint16_t>(ChunkType::frame));
  putU16(out, chunks.size());
  out.resize(out.size() + 8, 0);  // delay, reserved, width, height: all zero
  for (const Chunk& chunk : chunks) appendChunk(out, chunk);
  setU32(out, start, out.size() - start);
}

// A palette chunk for the entries that changed; all of them when there is no previous one.
std::optional<Chunk> colourChunk(const Palette& palette, const Palette* previous, bool sixBit) {
  // Compared after the shift, so with six bits a change from 100 to 103 counts as none: both
  // become 25.
  const auto value = [sixBit](std::uint8_t v) { return sixBit ? static_cast<std::uint8_t>(v >> 2) : v; };
  const auto same = [&](std::size_t i) {
    if (!previous) return false;
    const Rgb a = palette[i], b = (*previous)[i];
    return value(a.r) == value(b.r) && value(a.g) == value(b.g) && value(a.b) == value(b.b);
  };
  Bytes data;
  // Room for the packet count, filled in once the packets are known.
  putU16(data, 0);
  std::size_t packets = 0;
  std::size_t last = 0;  // the index after the previous packet
  for (std::size_t i = 0; i < palette.size();) {
    if (same(i)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < palette.size() && !same(end)) ++end;
    // The skip counts from the end of the previous packet, not from entry 0. If entries 10 to 12
    // and 20 changed, the packets begin with 10, 3 and then 7, 1.
    data.push_back(static_cast<std::uint8_t>(i - last));
    data.push_back(static_cast<std::uint8_t>((end - i) & 0xff));  // 0 stands for 256
    for (std::size_t k = i; k < end; ++k) {
      data.push_back(value(palette[k].r));
      data.push_back(value(palette[k].g));
      data.push_back(value(palette[k].b));
    }
    ++packets;
    last = i = end;
  }
  if (packets == 0) return std::nullopt;
  data[0] = static_cast<std::uint8_t>(packets);
  data[1] = static_cast<std::uint8_t>(packets >> 8);
  return Chunk{sixBit ? ChunkType::color64 : ChunkType::color256, std::move(data)};
}

// Codes each line by itself, as no packet may cross into the next line. The bytes 5 5 5 5 1 2 3
// become 4, 5 for the run and then -3, 1 2 3 for the literals.
Chunk byteRunChunk(const Picture& picture) {
  Bytes data;
  for (std::size_t y = 0; y < picture.height; ++y) {
    const std::uint8_t* line = picture.pixels.data() + y * picture.width;
    const std::size_t countAt = data.size();
    data.push_back(0);
    std::size_t packets = 0;
    std::size_t x = 0;
    while (x < picture.width) {
      std::size_t run = 1;
      while (x + run < picture.width && run < longestRun && line[x + run] == line[x]) ++run;
      // Two equal bytes are not worth breaking off literals for, but a run that reaches the line's
      // end is written as one whatever its length.
      if (run >= 3 || x + run == picture.width) {
        data.push_back(static_cast<std::uint8_t>(run));
        data.push_back(line[x]);
        x += run;
      } else {
        // Literal bytes until a run of three or more begins.
        std::size_t end = x;
        // The first pass cannot break, since a run of three at x was handled above; a literal
        // packet therefore has at least one byte and the loop moves on.
        while (end < picture.width && end - x < 128) {
          if (end + 2 < picture.width && line[end] == line[end + 1] && line[end] == line[end + 2]) break;
          ++end;
        }
        data.push_back(static_cast<std::uint8_t>(-static_cast<int>(end - x)));
        data.insert(data.end(), line + x, line + end);
        x = end;
      }
      ++packets;
    }
    // A wide line can need more packets than a byte can count. The count then stays at 255, and a
    // reader has to go by the line's length.
    data[countAt] = static_cast<std::uint8_t>(std::min<std::size_t>(packets, 255));
  }
  return Chunk{ChunkType::byteRun, std::move(data)};
}

Chunk copyChunk(const Picture& picture) { return Chunk{ChunkType::fliCopy, picture.pixels}; }

// The changed stretches of a line as (start, end) pairs, gaps longer than a
// skip byte can say bridged by copying the unchanged bytes between; unit is
// 1 for bytes, 2 for the word pairs of DELTA_FLC.
std::vector<std::pair<std::size_t, std::size_t>> changedStretches(const std::uint8_t* now, const std::uint8_t* before,
                                                                  std::size_t width, std::size_t unit) {
  std::vector<std::pair<std::size_t, std::size_t>> stretches;
  // Compares whole units, so a word counts as changed when either of its bytes differs.
  const auto changed = [&](std::size_t x) { return !std::equal(now + x, now + x + unit, before + x); };
  std::size_t x = 0;
  std::size_t last = 0;
  while (x + unit <= width) {
    if (!changed(x)) {
      x += unit;
      continue;
    }
    std::size_t end = x;
    while (end + unit <= width && changed(end)) end += unit;
    // With unit 1, last at 0 and the change at 300, the stretch starts at 255 and copies 45
    // unchanged bytes. With unit 2 it starts at 254, which keeps it on a word boundary.
    if (x - last > longestSkip) {
      // Bridge: start the stretch early enough that the skip fits.
      std::size_t start = last + longestSkip - (longestSkip % unit);
      stretches.emplace_back(start, end);
    } else if (!stretches.empty() && x == stretches.back().second) {
      stretches.back().second = end;
    } else {
      stretches.emplace_back(x, end);
    }
    last = end;
    x = end;
  }
  return stretches;
}

// The packets of one delta line in units of a pixel (DELTA_FLI) or of two
// (DELTA_FLC's words): each a skip count, then a unit repeated or units
// copied; packets counts them.
Bytes deltaPackets(const std::uint8_t* now, const std::uint8_t* before, std::size_t width, std::size_t unit,
                   std::size_t& packets) {
  // A run pays from three pixels, or from two words.
  const std::size_t shortestRun = unit == 1 ? 3 : 2;
  const auto same = [&](std::size_t a, std::size_t b) { return std::equal(now + a, now + a + unit, now + b); };
  Bytes data;
  packets = 0;
  std::size_t x = 0;
  for (auto [start, end] : changedStretches(now, before, width, unit)) {
    // Counted in pixels for both units, from the end of the previous stretch. Only the first
    // packet of a stretch carries it; those that follow directly have a skip of 0.
    std::size_t skip = start - x;
    for (std::size_t at = start; at < end;) {
      std::size_t run = 1;
      while (at + unit * run < end && run < 128 && same(at + unit * run, at)) ++run;
      data.push_back(static_cast<std::uint8_t>(skip));
      skip = 0;
      if (run >= shortestRun) {
        data.push_back(static_cast<std::uint8_t>(-static_cast<int>(run)));
        data.insert(data.end(), now + at, now + at + unit);
        at += unit * run;
      } else {
        // Counted in units, not bytes: with unit 2, a count of 127 copies 254 bytes.
        const std::size_t count = std::min((end - at) / unit, longestCopy);
        data.push_back(static_cast<std::uint8_t>(count));
        data.insert(data.end(), now + at, now + at + unit * count);
        at += unit * count;
      }
      ++packets;
    }
    x = end;
  }
  return data;
}

// Packets of one DELTA_FLI line, or nothing when they would be more than its count byte holds.
std::optional<Bytes> deltaFliLine(const std::uint8_t* now, const std::uint8_t* before, std::size_t width,
                                  std::size_t& packets) {
  Bytes data = deltaPackets(now, before, width, 1, packets);
  if (packets > 255) return std::nullopt;
  return data;
}

// Covers the lines from the first changed one to the last; an unchanged line between them costs a
// single 0 for its packet count.
std::optional<Chunk> deltaFliChunk(const Picture& now, const Picture& before) {
  const std::size_t width = now.width;
  std::size_t first = now.height, last = 0;
  for (std::size_t y = 0; y < now.height; ++y) {
    if (!std::equal(now.pixels.begin() + static_cast<long>(y * width),
                    now.pixels.begin() + static_cast<long>((y + 1) * width),
                    before.pixels.begin() + static_cast<long>(y * width))) {
      first = std::min(first, y);
      last = y;
    }
  }
  // first still at the height means that no line differed.
  if (first == now.height) return std::nullopt;
  Bytes data;
  putU16(data, first);
  putU16(data, last - first + 1);
  for (std::size_t y = first; y <= last; ++y) {
    std::size_t packets = 0;
    const auto line = deltaFliLine(now.pixels.data() + y * width, before.pixels.data() + y * width, width, packets);
    // One line that cannot be counted makes the whole picture a copy. At a width of 640 with every
    // other pixel changed, a line would need 320 packets.
    if (!line) return copyChunk(now);
    data.push_back(static_cast<std::uint8_t>(packets));
    data.insert(data.end(), line->begin(), line->end());
  }
  return Chunk{ChunkType::deltaFli, std::move(data)};
}

std::optional<Chunk> deltaFlcChunk(const Picture& now, const Picture& before) {
  const std::size_t width = now.width;
  const bool odd = width % 2 == 1;
  Bytes data;
  putU16(data, 0);
  std::size_t lines = 0;
  // Unchanged lines wait here until a changed one follows, so those at the bottom of the picture
  // are never written.
  std::size_t skipped = 0;
  for (std::size_t y = 0; y < now.height; ++y) {
    const std::uint8_t* a = now.pixels.data() + y * width;
    const std::uint8_t* b = before.pixels.data() + y * width;
    if (std::equal(a, a + width, b)) {
      ++skipped;
      continue;
    }
    while (skipped > 0) {
      // The limit keeps the top two bits of the negated word set, which tells a skip from the
      // 0x8000 word for a last pixel. Two lines give 0xFFFE, and 0x3fff lines give 0xC001.
      const std::size_t step = std::min<std::size_t>(skipped, 0x3fff);
      putU16(data, static_cast<std::uint16_t>(-static_cast<std::int16_t>(step)));
      skipped -= step;
    }
    // Words cannot reach the last pixel of an odd width, so it goes in a word of its own ahead of
    // the packet count. If nothing else in the line changed, that count is 0.
    if (odd && a[width - 1] != b[width - 1]) putU16(data, 0x8000 | a[width - 1]);
    std::size_t packets = 0;
    const Bytes line = deltaPackets(a, b, width - (odd ? 1 : 0), 2, packets);
    putU16(data, packets);
    data.insert(data.end(), line.begin(), line.end());
    ++lines;
  }
  if (lines == 0) return std::nullopt;
  // Counts only the lines with packet counts, not the skipped ones.
  data[0] = static_cast<std::uint8_t>(lines & 0xff);
  data[1] = static_cast<std::uint8_t>(lines >> 8);
  return Chunk{ChunkType::deltaFlc, std::move(data)};
}

// Looks for palette index 0 in every pixel, whatever colour the palette gives it.
bool allBlack(const Picture& picture) {
  return std::all_of(picture.pixels.begin(), picture.pixels.end(), [](std::uint8_t p) { return p == 0; });
}

void checkFrames(const std::vector<Picture>& frames) {
  if (frames.empty()) throw std::invalid_argument("an animation needs at least one frame");
  for (const Picture& frame : frames) {
    if (frame.width != frames.front().width || frame.height != frames.front().height ||
        frame.pixels.size() != std::size_t{frame.width} * frame.height || frame.width == 0 || frame.height == 0) {
      throw std::invalid_argument("every frame needs the same, non-empty size");
    }
  }
}

// Leaves the file size at 0 for the caller to fill in. Speed takes two bytes in an FLI and four in
// an FLC, both at offset 16.
Bytes header(FileType type, const Picture& first, std::size_t frames, std::size_t speed) {
  Bytes out(headerSize, 0);
  const auto put16 = [&out](std::size_t at, std::size_t v) {
    out[at] = static_cast<std::uint8_t>(v & 0xff);
    out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xff);
  };
  put16(4, static_cast<std::uint16_t>(type));
  put16(6, frames);
  put16(8, first.width);
  put16(10, first.height);
  put16(12, 8);
  if (type == FileType::flc) {
    put16(14, 3);  // the file was written completely, ring frame included
    setU32(out, 16, speed);
  } else {
    put16(16, speed);
  }
  // Pixels 6 wide to 5 high in these fields show 320 x 200 at 4:3: 1.6 x 5 / 6 = 1.333.
  if (first.width == 320 && first.height == 200) {
    put16(38, 6);
    put16(40, 5);
  }
  return out;
}

// The smallest chunk that turns before into now, or nothing when they are equal.
std::optional<Chunk> fliPictureChunk(const Picture& now, const Picture* before) {
  if (before && before->pixels == now.pixels) return std::nullopt;
  if (allBlack(now)) return Chunk{ChunkType::black, {}};
  std::optional<Chunk> best = before ? deltaFliChunk(now, *before) : byteRunChunk(now);
  const Chunk copy = copyChunk(now);
  // On equal sizes the delta or the runs are kept.
  if (!best || best->data.size() > copy.data.size()) best = copy;
  return best;
}

// An FLC's first frame in runs, every other one as a delta.
std::optional<Chunk> flcPictureChunk(const Picture& now, const Picture* before) {
  if (!before) return byteRunChunk(now);
  return deltaFlcChunk(now, *before);
}

// The chunks that turn before (none: a first frame) into now.
std::vector<Chunk> frameChunks(FileType type, const Picture& now, const Picture* before) {
  std::vector<Chunk> chunks;
  // An FLI gets its palette in six bits, an FLC in eight.
  if (auto colours = colourChunk(now.palette, before ? &before->palette : nullptr, type == FileType::fli)) {
    chunks.push_back(std::move(*colours));
  }
  if (auto picture = type == FileType::fli ? fliPictureChunk(now, before) : flcPictureChunk(now, before)) {
    chunks.push_back(std::move(*picture));
  }
  return chunks;
}

}  // namespace

std::vector<std::uint8_t> encodeFli(const std::vector<Picture>& frames, std::uint16_t speed) {
  checkFrames(frames);
  Bytes out = header(FileType::fli, frames.front(), frames.size(), speed);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    appendFrame(out, frameChunks(FileType::fli, frames[i], i ? &frames[i - 1] : nullptr));
  }
  // The ring frame is compared with the last picture, the one on screen when it is decoded. For a
  // single picture that is the same one, and the frame comes out empty.
  appendFrame(out, frameChunks(FileType::fli, frames.front(), &frames.back()));
  setU32(out, 0, out.size());
  return out;
}

std::vector<std::uint8_t> encodeFlc(const std::vector<Picture>& frames, std::uint32_t speed, PixelAspect aspect) {
  checkFrames(frames);
  Bytes out = header(FileType::flc, frames.front(), frames.size(), speed);
  // Unless both are given, the aspect that header() chose stays.
  if (aspect.x > 0 && aspect.y > 0) {
    out[38] = static_cast<std::uint8_t>(aspect.x & 0xff);
    out[39] = static_cast<std::uint8_t>(aspect.x >> 8);
    out[40] = static_cast<std::uint8_t>(aspect.y & 0xff);
    out[41] = static_cast<std::uint8_t>(aspect.y >> 8);
  }
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // Taken just before the second frame is appended, when the file's length is that frame's
    // offset.
    if (i == 1) setU32(out, 84, out.size());
    appendFrame(out, frameChunks(FileType::flc, frames[i], i ? &frames[i - 1] : nullptr));
  }
  setU32(out, 80, headerSize);
  // With a single picture the ring frame comes second, so its offset goes here.
  if (frames.size() == 1) setU32(out, 84, out.size());
  appendFrame(out, frameChunks(FileType::flc, frames.front(), &frames.back()));
  // Has to come last, so that the size includes the ring frame.
  setU32(out, 0, out.size());
  return out;
}

}  // namespace movirak::fli
