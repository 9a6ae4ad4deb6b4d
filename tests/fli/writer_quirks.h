#pragma once

// Other writers' ways with the format, made from files our encoder wrote:
// each takes the chunks apart and writes them again as that writer lays
// them out, so that the frames stay those the clean file decodes to.

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "fli/chunk_decoders.h"
#include "fli/fli_format.h"
#include "fli/little_endian.h"

namespace movirak::fli::testing {

using Bytes = std::vector<std::uint8_t>;

struct ParsedChunk {
  std::uint16_t type;
  Bytes payload;  // without its pad byte
};
struct ParsedFrame {
  Bytes header;  // the frame's 16 bytes
  std::vector<ParsedChunk> chunks;
};
struct ParsedFile {
  Bytes header;  // 128 bytes
  std::vector<ParsedFrame> frames;
};

// How many bytes of a chunk's data are its payload, the pad byte left out.
inline std::size_t payloadLength(std::uint16_t type, std::span<const std::uint8_t> data, const Picture& shape) {
  Picture scratch = shape;
  switch (static_cast<ChunkType>(type)) {
    case ChunkType::byteRun:
      return data.size() - decodeByteRun(scratch, data).unread;
    case ChunkType::deltaFli:
      return data.size() - decodeDeltaFli(scratch, data).unread;
    case ChunkType::deltaFlc:
      return data.size() - decodeDeltaFlc(scratch, data).unread;
    case ChunkType::color64:
    case ChunkType::color256: {
      std::size_t at = 2;
      for (std::uint16_t p = getU16(data, 0); p > 0; --p) {
        const std::size_t count = data[at + 1] == 0 ? 256 : data[at + 1];
        at += 2 + 3 * count;
      }
      return at;
    }
    case ChunkType::fliCopy:
      return shape.pixels.size();
    case ChunkType::black:
      return 0;
    default:
      return data.size();
  }
}

// Takes apart a file our encoder wrote (every chunk padded to an even size).
inline ParsedFile parseOurs(const Bytes& file) {
  ParsedFile parsed{Bytes(file.begin(), file.begin() + headerSize), {}};
  Picture shape;
  shape.width = getU16(file, 8);
  shape.height = getU16(file, 10);
  shape.pixels.assign(std::size_t{shape.width} * shape.height, 0);
  for (std::size_t at = headerSize; at < file.size(); at += getU32(file, at)) {
    ParsedFrame frame{Bytes(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + frameHeaderSize)), {}};
    std::size_t c = at + frameHeaderSize;
    for (std::uint16_t n = getU16(file, at + 6); n > 0; --n) {
      const std::uint16_t type = getU16(file, c + 4);
      const auto data = std::span(file).subspan(c + chunkHeaderSize, getU32(file, c) - chunkHeaderSize);
      const std::size_t length = payloadLength(type, data, shape);
      frame.chunks.push_back({type, Bytes(data.begin(), data.begin() + static_cast<long>(length))});
      c += getU32(file, c);
    }
    parsed.frames.push_back(std::move(frame));
  }
  return parsed;
}

enum class Writer {
  ours,             // every chunk padded to an even size, the pad byte written
  aseprite,         // pads by seeking past a byte: the file's last pad byte is never written
  animator1,        // sizes a chunk even, but neither writes the frame's last pad byte nor counts it
  animatorFliCopy,  // gives FLI_COPY a size of its data + 4
  civilization3,    // leaves 2 unused bytes after the lines of every delta chunk
  hexEditorTest,    // ends a delta's lines with one of no packets, then 14 or 8 unused bytes
};

// The payload as the writer lays it out: what it adds after a delta's lines.
inline Bytes payloadAsWritten(const ParsedChunk& chunk, Writer writer, std::size_t frame) {
  const bool delta = chunk.type == static_cast<std::uint16_t>(ChunkType::deltaFlc) ||
                     chunk.type == static_cast<std::uint16_t>(ChunkType::deltaFli);
  if (!delta) return chunk.payload;
  Bytes payload = chunk.payload;
  if (writer == Writer::civilization3) payload.insert(payload.end(), 2, 0);
  if (writer == Writer::hexEditorTest) {
    // One more line, with no packets; DELTA_FLI counts its lines after the first line's number.
    const std::size_t count = chunk.type == static_cast<std::uint16_t>(ChunkType::deltaFli) ? 2 : 0;
    setU16(payload, count, static_cast<std::uint16_t>(getU16(payload, count) + 1));
    payload.insert(payload.end(), chunk.type == static_cast<std::uint16_t>(ChunkType::deltaFli) ? 1 : 2, 0);
    payload.insert(payload.end(), frame % 2 == 0 ? 14 : 8, 0x5A);
  }
  return payload;
}

inline Bytes write(const ParsedFile& parsed, Writer writer) {
  Bytes out = parsed.header;
  for (std::size_t f = 0; f < parsed.frames.size(); ++f) {
    const ParsedFrame& frame = parsed.frames[f];
    const std::size_t start = out.size();
    out.insert(out.end(), frame.header.begin(), frame.header.end());
    std::size_t counted = frameHeaderSize;
    for (std::size_t c = 0; c < frame.chunks.size(); ++c) {
      const ParsedChunk& chunk = frame.chunks[c];
      const Bytes payload = payloadAsWritten(chunk, writer, f);
      const bool odd = payload.size() % 2 == 1;
      const bool lastOfFrame = c + 1 == frame.chunks.size();
      const bool lastOfFile = lastOfFrame && f + 1 == parsed.frames.size();
      std::size_t size = chunkHeaderSize + payload.size() + (odd ? 1 : 0);
      if (writer == Writer::animatorFliCopy && chunk.type == static_cast<std::uint16_t>(ChunkType::fliCopy)) size -= 2;
      putU32(out, size);
      putU16(out, chunk.type);
      out.insert(out.end(), payload.begin(), payload.end());
      counted += chunkHeaderSize + payload.size();
      const bool padWritten = !(writer == Writer::animator1 && lastOfFrame) && !(writer == Writer::aseprite && lastOfFile);
      if (odd && padWritten) out.push_back(0);
      if (odd && !(writer == Writer::animator1 && lastOfFrame)) ++counted;
    }
    setU32(out, start, counted);
  }
  std::size_t claimed = headerSize;
  for (std::size_t at = headerSize; at < out.size(); at += getU32(out, at)) claimed += getU32(out, at);
  setU32(out, 0, claimed);
  return out;
}

// Aseprite's palette chunks: one packet from the first changed colour,
// announcing every colour from there to the end of the palette, holding only
// the changed ones; and a chunk announcing colours that holds none in each
// frame whose palette did not change.
inline ParsedFile withAsepritePalettes(ParsedFile parsed) {
  const auto colourType = [](std::uint16_t type) {
    return type == static_cast<std::uint16_t>(ChunkType::color256) ||
           type == static_cast<std::uint16_t>(ChunkType::color64);
  };
  const std::uint16_t kind = getU16(parsed.header, 4) == static_cast<std::uint16_t>(FileType::fli)
                                 ? static_cast<std::uint16_t>(ChunkType::color64)
                                 : static_cast<std::uint16_t>(ChunkType::color256);
  for (std::size_t f = 1; f < parsed.frames.size(); ++f) {
    auto& chunks = parsed.frames[f].chunks;
    bool found = false;
    for (ParsedChunk& chunk : chunks) {
      if (!colourType(chunk.type) || getU16(chunk.payload, 0) != 1) continue;
      found = true;
      const std::uint8_t first = chunk.payload[2];
      chunk.payload[3] = static_cast<std::uint8_t>(256 - first);  // 0 stands for 256
    }
    if (!found) {
      chunks.insert(chunks.begin(), ParsedChunk{kind, {1, 0, 200, 56}});
      parsed.frames[f].header[6] = static_cast<std::uint8_t>(chunks.size());
    }
  }
  return parsed;
}

// Frames whose palette changes, when it does, in one run of colours from an
// index above 0: what Aseprite's palette chunks can hold.
inline std::vector<Picture> paletteRunFrames(std::mt19937& random, std::uint16_t width, std::uint16_t height, int count) {
  std::vector<Picture> frames;
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(std::size_t{width} * height, 0);
  std::uniform_int_distribution<int> byte(0, 255), six(0, 63);
  const auto colour = [&] {
    return Rgb{expandSixBits(static_cast<std::uint8_t>(six(random))), expandSixBits(static_cast<std::uint8_t>(six(random))),
               expandSixBits(static_cast<std::uint8_t>(six(random)))};
  };
  for (Rgb& rgb : picture.palette) rgb = colour();
  for (int f = 0; f < count; ++f) {
    if (f > 0 && f % 3 != 2) {
      const std::size_t from = 1 + static_cast<std::size_t>(byte(random)) % 200;
      for (std::size_t i = from; i < from + 1 + static_cast<std::size_t>(f); ++i) picture.palette[i] = colour();
    }
    for (int i = 0; i < 30 + 5 * f; ++i) {
      picture.pixels[static_cast<std::size_t>(byte(random) * 131 + i * 7) % picture.pixels.size()] = static_cast<std::uint8_t>(byte(random));
    }
    frames.push_back(picture);
  }
  return frames;
}

// PackBits of the whole picture, with no packet count a line: what SAIL
// writes into a BYTE_RUN chunk.
inline Bytes packBits(const std::vector<std::uint8_t>& pixels) {
  Bytes out;
  for (std::size_t at = 0; at < pixels.size();) {
    std::size_t run = 1;
    while (at + run < pixels.size() && run < 128 && pixels[at + run] == pixels[at]) ++run;
    if (run > 1) {
      out.push_back(static_cast<std::uint8_t>(1 - static_cast<int>(run)));
      out.push_back(pixels[at]);
      at += run;
      continue;
    }
    std::size_t literal = 1;
    while (at + literal < pixels.size() && literal < 128 &&
           !(at + literal + 1 < pixels.size() && pixels[at + literal] == pixels[at + literal + 1])) {
      ++literal;
    }
    out.push_back(static_cast<std::uint8_t>(literal - 1));
    out.insert(out.end(), pixels.begin() + static_cast<long>(at), pixels.begin() + static_cast<long>(at + literal));
    at += literal;
  }
  return out;
}

}  // namespace movirak::fli::testing
