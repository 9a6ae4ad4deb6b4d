// Files laid out as other writers lay them: the frames the clean file holds,
// to the last one; and what no writer's quirk explains stays damage.
#include <gtest/gtest.h>

#include "fli/fli_decoder.h"
#include "fli/fli_encoder.h"
#include "fli/fli_fixtures.h"
#include "fli/rgb_frames.h"
#include "fli/writer_quirks.h"

namespace movirak::fli {
namespace {

using testing::Bytes;
using testing::Writer;

// Whether some chunk's size runs past its frame, or a frame's past the file.
bool sizeRunsPast(const Bytes& file, bool frameOnly) {
  // Steps from frame to frame by the size each stores in its first four bytes, so those sizes must
  // not be zero.
  for (std::size_t at = headerSize; at < file.size(); at += getU32(file, at)) {
    const std::size_t frameEnd = at + getU32(file, at);
    // Checked whatever frameOnly says, so true for a plain call and false with frameOnly means
    // that a chunk overruns while every frame still fits the file.
    if (frameEnd > file.size()) return true;
    if (frameOnly) continue;
    std::size_t c = at + frameHeaderSize;
    for (std::uint16_t n = getU16(file, at + 6); n > 0; --n) {
      // A last chunk of 5 payload bytes from Writer::animator1 shows it: its size says 6 + 5 + 1 =
      // 12, but the frame counts 11, so the chunk ends one byte past frameEnd.
      if (c + getU32(file, c) > frameEnd) return true;
      c += getU32(file, c);
    }
  }
  return false;
}

// Whether some FLI_COPY chunk gives its size as two bytes less than its header and pixels take.
// This needs an even number of pixels, since an odd one adds a pad byte to the size: 40 x 25
// pixels take 1006 bytes, and the short size says 1004.
bool hasShortFliCopy(const Bytes& file) {
  const std::size_t pixels = std::size_t{getU16(file, 8)} * getU16(file, 10);
  for (std::size_t at = headerSize; at < file.size(); at += getU32(file, at)) {
    std::size_t c = at + frameHeaderSize;
    for (std::uint16_t n = getU16(file, at + 6); n > 0; --n) {
      const std::uint32_t size = getU32(file, c);
      if (getU16(file, c + 4) == static_cast<std::uint16_t>(ChunkType::fliCopy) && size == pixels + 4) return true;
      // The short size would land the walk two bytes before the next chunk, so a FLI_COPY is
      // stepped over by its real length.
      c += getU16(file, c + 4) == static_cast<std::uint16_t>(ChunkType::fliCopy) ? 6 + pixels : size;
    }
  }
  return false;
}

// Whether a palette chunk announces more colours than it holds.
bool announcesMoreColours(const testing::ParsedFile& parsed) {
  for (const auto& frame : parsed.frames) {
    for (const auto& chunk : frame.chunks) {
      if (chunk.type != static_cast<std::uint16_t>(ChunkType::color256) &&
          chunk.type != static_cast<std::uint16_t>(ChunkType::color64)) {
        continue;
      }
      // Looks at the first packet alone: its count is the fourth payload byte, and 0 stands for
      // 256. The payload {1, 0, 200, 56} announces 56 colours, which would take 4 + 168 = 172
      // bytes, and has 4.
      const std::size_t announced = chunk.payload[3] == 0 ? 256 : chunk.payload[3];
      if (chunk.payload.size() < 4 + 3 * announced) return true;
    }
  }
  return false;
}

TEST(WriterQuirks, OurLayoutWrittenAgainIsTheSameFile) {
  std::mt19937 random(3);
  for (const Bytes& file : {encodeFli(testing::mixedFrames(random, 33, 7, 8, true), 5),
                            encodeFlc(testing::mixedFrames(random, 20, 9, 8, false), 40)}) {
    // Taking apart and writing lose nothing here, so in the tests below a difference from the
    // clean file comes from the writer chosen or from a change made to the parsed chunks.
    EXPECT_EQ(testing::write(testing::parseOurs(file), Writer::ours), file);
  }
}

TEST(WriterQuirks, EveryWritersFilePlaysToItsLastFrame) {
  std::mt19937 random(5);
  const Bytes fli = encodeFli(testing::mixedFrames(random, 40, 25, 8, true), 5);
  const Bytes flc = encodeFlc(testing::mixedFrames(random, 37, 11, 7, false), 40);
  const Bytes palettes = encodeFlc(testing::paletteRunFrames(random, 24, 10, 7), 40);
  const Bytes fliPalettes = encodeFli(testing::paletteRunFrames(random, 24, 10, 7), 5);
  const struct {
    const char* name;
    const Bytes& clean;
    Writer writer;
    bool asepritePalettes;
    bool (*hasQuirk)(const Bytes&, const testing::ParsedFile&);
  } cases[] = {
      {"Aseprite: the file ends a pad byte short", fli, Writer::aseprite, false,
       [](const Bytes& file, const testing::ParsedFile&) { return getU32(file, 0) == file.size() + 1; }},
      {"Animator 1: the frame's last chunk lacks its pad byte", fli, Writer::animator1, false,
       [](const Bytes& file, const testing::ParsedFile&) { return sizeRunsPast(file, false) && !sizeRunsPast(file, true); }},
      {"Animator 1 on an FLC", flc, Writer::animator1, false,
       [](const Bytes& file, const testing::ParsedFile&) { return sizeRunsPast(file, false); }},
      {"Animator: FLI_COPY two bytes short", fli, Writer::animatorFliCopy, false,
       [](const Bytes& file, const testing::ParsedFile&) { return hasShortFliCopy(file); }},
      {"Aseprite: COLOR_256 announcing more colours than it holds", palettes, Writer::aseprite, true,
       [](const Bytes&, const testing::ParsedFile& parsed) { return announcesMoreColours(parsed); }},
      {"Aseprite: COLOR_64 announcing more colours than it holds", fliPalettes, Writer::aseprite, true,
       [](const Bytes&, const testing::ParsedFile& parsed) { return announcesMoreColours(parsed); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ParsedFile parsed = testing::parseOurs(c.clean);
    if (c.asepritePalettes) parsed = testing::withAsepritePalettes(parsed);
    const Bytes file = testing::write(parsed, c.writer);
    // A quirk shows only where the data calls for it: if the file's last payload is even,
    // Writer::aseprite writes the same bytes as Writer::ours, and the checks below would pass
    // without meeting the missing pad byte.
    ASSERT_TRUE(c.hasQuirk(file, parsed)) << "the fixture no longer shows the quirk";
    const DecodedFrames truth = decodeAllRgb24(c.clean);
    const DecodedFrames decoded = decodeAllRgb24(file);
    EXPECT_EQ(decoded.problem, "");
    EXPECT_EQ(decoded.frames, truth.frames);
    // And round again: the ring frame brings the loop back to frame 2.
    Decoder decoder(file);
    while (decoder.decodeNext()) {
    }
    ASSERT_TRUE(decoder.atRing());
    // Two passes, since the second starts from what the first loop left in the decoder and not
    // from a first play.
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_TRUE(decoder.loop());
      while (decoder.decodeNext()) {
      }
      EXPECT_TRUE(decoder.atRing()) << decoder.problem();
    }
  }
}

TEST(WriterQuirks, PackBitsInABytRunChunkIsDamageAfterTheFramesBeforeIt) {
  // SAIL writes PackBits, with no packet count a line, into BYTE_RUN chunks:
  // read as BYTE_RUN it leaves most of the chunk unread.
  std::mt19937 random(9);
  auto frames = testing::mixedFrames(random, 64, 40, 3, false);
  testing::ParsedFile parsed = testing::parseOurs(encodeFlc(frames, 40));
  auto& third = parsed.frames[2];
  third.chunks = {{static_cast<std::uint16_t>(ChunkType::byteRun), testing::packBits(frames[2].pixels)}};
  // write copies the frame header and renews only its size, so the chunk count has to be set here
  // to match the one chunk left.
  third.header[6] = 1;
  const DecodedFrames decoded = decodeAllRgb24(testing::write(parsed, Writer::ours));
  EXPECT_EQ(decoded.frames.size(), 2u);
  EXPECT_EQ(decoded.problem, "frame 3 of 3 is damaged: BYTE_RUN chunk holds more than its picture");
}

}  // namespace
}  // namespace movirak::fli
