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
  // The walk follows the size each frame claims. write() counts at least the 16 header bytes into
  // every frame, so each step moves on.
  for (std::size_t at = headerSize; at < file.size(); at += getU32(file, at)) {
    const std::size_t frameEnd = at + getU32(file, at);
    if (frameEnd > file.size()) return true;
    if (frameOnly) continue;
    std::size_t c = at + frameHeaderSize;
    for (std::uint16_t n = getU16(file, at + 6); n > 0; --n) {
      // Under Writer::animator1 a last chunk with 5 bytes of payload claims 12, while 11 are
      // written and counted, so it ends one byte past its frame though the frame itself fits the
      // file.
      if (c + getU32(file, c) > frameEnd) return true;
      c += getU32(file, c);
    }
  }
  return false;
}

bool hasShortFliCopy(const Bytes& file) {
  const std::size_t pixels = std::size_t{getU16(file, 8)} * getU16(file, 10);
  for (std::size_t at = headerSize; at < file.size(); at += getU32(file, at)) {
    std::size_t c = at + frameHeaderSize;
    for (std::uint16_t n = getU16(file, at + 6); n > 0; --n) {
      const std::uint32_t size = getU32(file, c);
      // The full size would be pixels + 6. For the 40 x 25 pictures below, write() claims 1004 for
      // a chunk of 1006 bytes.
      if (getU16(file, c + 4) == static_cast<std::uint16_t>(ChunkType::fliCopy) && size == pixels + 4) return true;
      // The claimed size may be two short, and following it would land inside the pixels, so the
      // step uses the true length. That leaves no room for a pad byte: width times height must be
      // even.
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
      // The payload starts with two bytes of packet count, then the first packet's skip and count,
      // where 0 stands for 256. Only this packet is measured: {1, 0, 200, 56}, which
      // withAsepritePalettes inserts, would need 4 + 168 bytes and has 4.
      const std::size_t announced = chunk.payload[3] == 0 ? 256 : chunk.payload[3];
      if (chunk.payload.size() < 4 + 3 * announced) return true;
    }
  }
  return false;
}

// Whether some delta chunk holds bytes past its lines and its pad byte.
bool leavesDeltaBytesUnread(const Bytes& file) {
  // A canvas of the file's size for the decoders to draw on. Its pixels are not looked at, only
  // how many bytes each call leaves unread.
  Picture shape;
  shape.width = getU16(file, 8);
  shape.height = getU16(file, 10);
  shape.pixels.assign(std::size_t{shape.width} * shape.height, 0);
  for (std::size_t at = headerSize; at < file.size(); at += getU32(file, at)) {
    std::size_t c = at + frameHeaderSize;
    for (std::uint16_t n = getU16(file, at + 6); n > 0; --n) {
      const std::uint16_t type = getU16(file, c + 4);
      const auto data = std::span(file).subspan(c + chunkHeaderSize, getU32(file, c) - chunkHeaderSize);
      const ChunkRead read = type == static_cast<std::uint16_t>(ChunkType::deltaFlc)   ? decodeDeltaFlc(shape, data)
                             : type == static_cast<std::uint16_t>(ChunkType::deltaFli) ? decodeDeltaFli(shape, data)
                                                                                       : ChunkRead{};
      // A single byte left can be the pad of an odd payload; the two, 8 or 14 unused bytes that
      // the writers add are more than that.
      if (read.unread > 1) return true;
      c += getU32(file, c);
    }
  }
  return false;
}

// The control for the tests below: if taking a file apart and writing it again changes no byte,
// whatever differs under another Writer is that writer's quirk.
TEST(WriterQuirks, OurLayoutWrittenAgainIsTheSameFile) {
  std::mt19937 random(3);
  for (const Bytes& file : {encodeFli(testing::mixedFrames(random, 33, 7, 8, true), 5),
                            encodeFlc(testing::mixedFrames(random, 20, 9, 8, false), 40)}) {
    EXPECT_EQ(testing::write(testing::parseOurs(file), Writer::ours), file);
  }
}

TEST(WriterQuirks, EveryWritersFilePlaysToItsLastFrame) {
  // The seed is fixed because some quirks depend on the frames drawn: the aseprite and animator1
  // layouts differ from ours only where a last chunk has an odd payload.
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
      {"Civilization III: two unused bytes after every DELTA_FLC", flc, Writer::civilization3, false,
       [](const Bytes& file, const testing::ParsedFile&) { return leavesDeltaBytesUnread(file); }},
      {"a hex editor's test file: a line of no packets, then unused bytes", flc, Writer::hexEditorTest, false,
       [](const Bytes& file, const testing::ParsedFile&) { return leavesDeltaBytesUnread(file); }},
      {"the same in DELTA_FLI", fli, Writer::hexEditorTest, false,
       [](const Bytes& file, const testing::ParsedFile&) { return leavesDeltaBytesUnread(file); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ParsedFile parsed = testing::parseOurs(c.clean);
    // This comes before writing because write() works out the chunk and frame sizes from the
    // payloads it is given.
    if (c.asepritePalettes) parsed = testing::withAsepritePalettes(parsed);
    const Bytes file = testing::write(parsed, c.writer);
    // Without this check, frames that happen not to bring the quirk about would leave the case
    // testing an ordinary file.
    ASSERT_TRUE(c.hasQuirk(file, parsed)) << "the fixture no longer shows the quirk";
    const DecodedFrames truth = decodeAllRgb24(c.clean);
    const DecodedFrames decoded = decodeAllRgb24(file);
    EXPECT_EQ(decoded.problem, "");
    EXPECT_EQ(decoded.frames, truth.frames);
    // And round again: the ring frame brings the loop back to frame 2.
    Decoder decoder(file);
    // The loop runs on through the ring frame, for which decodeNext() also returns true, and ends
    // after it.
    while (decoder.decodeNext()) {
    }
    ASSERT_TRUE(decoder.atRing());
    // The first pass loops after a play from the file's start, the second after a pass that itself
    // began with a loop.
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_TRUE(decoder.loop());
      while (decoder.decodeNext()) {
      }
      EXPECT_TRUE(decoder.atRing()) << decoder.problem();
    }
  }
}

TEST(WriterQuirks, PackBitsInAByteRunChunkIsDamageAfterTheFramesBeforeIt) {
  // SAIL writes PackBits, with no packet count a line, into BYTE_RUN chunks:
  // read as BYTE_RUN it leaves most of the chunk unread.
  std::mt19937 random(9);
  auto frames = testing::mixedFrames(random, 64, 40, 3, false);
  testing::ParsedFile parsed = testing::parseOurs(encodeFlc(frames, 40));
  auto& third = parsed.frames[2];
  // PackBits uses a negative count for a run, where BYTE_RUN uses it for a literal, and it has no
  // packet count to open a line, so the same bytes are read with other meanings.
  third.chunks = {{static_cast<std::uint16_t>(ChunkType::byteRun), testing::packBits(frames[2].pixels)}};
  // write() copies the frame header as it stands, so the chunk count in it has to be set to match
  // the single chunk.
  third.header[6] = 1;
  const DecodedFrames decoded = decodeAllRgb24(testing::write(parsed, Writer::ours));
  EXPECT_EQ(decoded.frames.size(), 2u);
  EXPECT_EQ(decoded.problem, "frame 3 of 3 is damaged: BYTE_RUN chunk holds more than its picture");
}

}  // namespace
}  // namespace movirak::fli

namespace movirak::fli {
namespace {

using testing::Bytes;

// The offsets of the file's frame chunks, in order.
std::vector<std::size_t> frameOffsets(const Bytes& file) {
  std::vector<std::size_t> offsets;
  // This relies on the file holding nothing but frames after its header, as our encoder writes it.
  // The ring frame is included, as the last offset.
  for (std::size_t at = headerSize; at < file.size(); at += getU32(file, at)) offsets.push_back(at);
  return offsets;
}

TEST(WriterQuirks, FrameChunksTypedTheOldWayAreFrames) {
  // An old sample set types some frame chunks 0xF5FA.
  std::mt19937 random(11);
  const Bytes clean = encodeFli(testing::mixedFrames(random, 32, 20, 9, true), 5);
  Bytes old = clean;
  for (std::size_t at : frameOffsets(old)) {
    // The offset serves as a repeatable way to pick some of the frames. Only the 16-bit type
    // changes, so the sizes and the other offsets stay good.
    if ((at / 7) % 2 == 0) setU16(old, at + 4, static_cast<std::uint16_t>(ChunkType::oldFrame));
  }
  ASSERT_NE(old, clean);
  const DecodedFrames decoded = decodeAllRgb24(old);
  EXPECT_EQ(decoded.problem, "");
  EXPECT_EQ(decoded.frames, decodeAllRgb24(clean).frames);
}

TEST(WriterQuirks, FrameChunksBeyondTheHeadersCountAreFramesOfTheirOwn) {
  // Civilization III's unit files count 15 frames a direction in the header
  // but write 16, the last closing the direction, and no ring frame: here
  // two directions of 3 counted frames and 4 written.
  std::mt19937 random(13);
  const auto pictures = testing::mixedFrames(random, 24, 16, 8, false);
  Bytes file = encodeFlc(pictures, 70);
  file.resize(frameOffsets(file).back());  // no ring frame
  setU16(file, 6, 6);
  setU32(file, 0, file.size());
  Decoder decoder(file);
  Rgb24Converter converter;
  int shown = 0;
  while (decoder.decodeNext()) {
    // Ends the test before pictures[shown] could be read past its 8 entries.
    ASSERT_LT(shown, 8);
    // Frame 7 stands right after the 6 that the header counts, where a ring frame would be, and
    // must still be taken for a frame of its own.
    EXPECT_FALSE(decoder.atRing());
    const auto rgb = converter.convert(decoder.picture());
    // The expected picture is encoded in a file of its own, so it does not depend on the deltas
    // that led up to this frame.
    EXPECT_EQ(std::vector<std::uint8_t>(rgb.begin(), rgb.end()), decodeAllRgb24(encodeFlc({pictures[static_cast<std::size_t>(shown)]}, 70)).frames[0])
        << "frame " << shown + 1;
    ++shown;
  }
  EXPECT_EQ(shown, 8);
  EXPECT_EQ(decoder.frameCount(), 8);
  EXPECT_EQ(decoder.problem(), "");
  // Without a ring frame a loop starts again from frame 1.
  ASSERT_TRUE(decoder.loop());
  EXPECT_EQ(decoder.frameNumber(), 1);
  EXPECT_EQ(decoder.picture(), pictures[0]);
}

TEST(WriterQuirks, AFramesOwnDelayHoldsWhenAScreenCouldShowIt) {
  // Animator Pro's frame header may give the frame a delay of its own;
  // Civilization III writes 1 ms there, which no screen can show.
  std::mt19937 random(17);
  const Bytes clean = encodeFlc(testing::mixedFrames(random, 16, 8, 3, false), 70);
  const struct {
    // The turning point lies between 13, which falls back to the header's 70, and 15, which
    // stands; 14 is not tried. A 0 means that the frame has no delay of its own.
    std::uint16_t ownDelay;
    std::chrono::milliseconds stands;
  } cases[] = {{0, std::chrono::milliseconds(70)}, {1, std::chrono::milliseconds(70)},
               {13, std::chrono::milliseconds(70)}, {15, std::chrono::milliseconds(15)},
               {250, std::chrono::milliseconds(250)}};
  for (const auto& c : cases) {
    Bytes file = clean;
    // Index 1 is the second frame, and its own delay is the 16-bit value at byte 8 of the frame
    // header. Frame 1 stays as encoded and must show the header's 70.
    setU16(file, frameOffsets(file)[1] + 8, c.ownDelay);
    Decoder decoder(file);
    ASSERT_TRUE(decoder.decodeNext());
    EXPECT_EQ(decoder.delay(), std::chrono::milliseconds(70));
    ASSERT_TRUE(decoder.decodeNext());
    EXPECT_EQ(decoder.delay(), c.stands) << c.ownDelay << " ms of its own";
  }
}

}  // namespace
}  // namespace movirak::fli
