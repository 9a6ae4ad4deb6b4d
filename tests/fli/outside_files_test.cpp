// Animations other programs wrote, against the frames they were made from.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fli/byte_reader.h"
#include "fli/fli_decoder.h"
#include "fli/little_endian.h"
#include "fli/rgb_frames.h"

namespace movirak::fli {
namespace {

// The macro has to name the directory that holds the animations and their .rgb.gz frames.
const std::filesystem::path fixtures = MOVIRAK_OUTSIDE_FIXTURES;

// A file that cannot be opened gives an empty vector, which the test catches with ASSERT_FALSE.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> readGzip(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  gzFile in = gzopen(path.c_str(), "rb");
  if (in == nullptr) return bytes;
  std::uint8_t buffer[65536];
  // gzread returns 0 at the end and a negative number on an error. Both end the loop, so a broken
  // archive gives the bytes read up to then.
  for (int n; (n = gzread(in, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  gzclose(in);
  return bytes;
}

// Whether a DELTA_FLI packet of the chunk starts at or past the end of its line.
bool hasDeltaPacketAtTheEdge(std::span<const std::uint8_t> data, std::size_t width) {
  ByteReader in(data, "DELTA_FLI");
  // The first line's number does not matter here, as the check is about x alone.
  in.u16();
  for (std::uint16_t lines = in.u16(); lines > 0; --lines) {
    std::size_t x = 0;
    for (std::uint8_t packets = in.u8(); packets > 0; --packets) {
      x += in.u8();
      if (x >= width) return true;
      const int size = in.s8();
      x += static_cast<std::size_t>(size < 0 ? -size : size);
      // A positive size is followed by that many bytes, a negative one by a single byte to repeat.
      // So -5 moves x by 5 but takes 1 byte.
      in.take(size > 0 ? static_cast<std::size_t>(size) : size < 0 ? 1 : 0);
    }
  }
  return false;
}

struct Quirks {
  bool deltaPastTheEdge = false;
  bool lastPadByteMissing = false;
};

// Walks the file by its size fields without checking them, so it suits well-formed fixtures: frame
// sizes must not be 0, or the walk would stay in place, and chunk sizes must cover their own
// header.
Quirks quirksOf(const std::vector<std::uint8_t>& file) {
  Quirks quirks;
  const std::size_t width = getU16(file, 8);
  std::size_t at = headerSize;
  while (file.size() - at >= frameHeaderSize) {
    const std::uint32_t size = getU32(file, at);
    // The size claims more than the file has left. The span is then cut to what is there, so at
    // lands on the end of the file and the loop stops.
    if (size > file.size() - at) quirks.lastPadByteMissing = true;
    const auto frame = std::span(file).subspan(at, std::min<std::size_t>(size, file.size() - at));
    std::size_t c = frameHeaderSize;
    for (std::uint16_t n = getU16(frame, 6); n > 0; --n) {
      const std::uint32_t chunkSize = getU32(frame, c);
      if (getU16(frame, c + 4) == static_cast<std::uint16_t>(ChunkType::deltaFli) &&
          hasDeltaPacketAtTheEdge(frame.subspan(c + chunkHeaderSize, chunkSize - chunkHeaderSize), width)) {
        quirks.deltaPastTheEdge = true;
      }
      c += chunkSize;
    }
    at += frame.size();
  }
  return quirks;
}

TEST(OutsideFiles, GimpWrittenAnimationsDecodeToTheirFrames) {
  const struct {
    const char* name;
    FileType type;
    std::size_t frames;
    Quirks quirks;
  } cases[] = {
      {"gimp320.fli", FileType::fli, 6, {true, true}},
      {"odd161.flc", FileType::flc, 5, {true, false}},
      {"noise64.flc", FileType::flc, 4, {true, false}},
      {"single33.flc", FileType::flc, 1, {false, true}},
  };
  for (const auto& c : cases) {
    // Adds the file's name to failures in this pass, since the checks below do not print it.
    SCOPED_TRACE(c.name);
    const auto file = readFile(fixtures / c.name);
    const auto truth = readGzip(fixtures / (std::string(c.name) + ".rgb.gz"));
    ASSERT_FALSE(file.empty());
    ASSERT_FALSE(truth.empty());
    // The writer's quirks are what the fixture is for.
    const Quirks quirks = quirksOf(file);
    // If a fixture were replaced by one without its quirk, the decoding checks could still pass
    // while no longer testing it.
    EXPECT_EQ(quirks.deltaPastTheEdge, c.quirks.deltaPastTheEdge);
    EXPECT_EQ(quirks.lastPadByteMissing, c.quirks.lastPadByteMissing);

    EXPECT_EQ(parseHeader(file).type, c.type);
    const DecodedFrames decoded = decodeAllRgb24(file);
    EXPECT_EQ(decoded.problem, "");
    // Must hold before the loop below indexes c.frames entries.
    ASSERT_EQ(decoded.frames.size(), c.frames);
    // The truth file holds the frames back to back without a header, so its length divided by the
    // frame count is the size of one.
    const std::size_t frameSize = truth.size() / c.frames;
    for (std::size_t f = 0; f < c.frames; ++f) {
      // Has to stop the test on a mismatch, because std::equal below reads as many bytes from
      // truth as the decoded frame has.
      ASSERT_EQ(decoded.frames[f].size(), frameSize);
      EXPECT_TRUE(std::equal(decoded.frames[f].begin(), decoded.frames[f].end(), truth.begin() + f * frameSize))
          << "frame " << f + 1 << " differs from the frame it was made from";
    }
  }
}

}  // namespace
}  // namespace movirak::fli
