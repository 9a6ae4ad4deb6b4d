// Damaged and hostile files: a clear message, the frames that decode, no crash.
#include <gtest/gtest.h>

#include "fli/little_endian.h"
#include "fli/byte_reader.h"
#include "fli/fli_decoder.h"
#include "fli/fli_encoder.h"
#include "fli/fli_fixtures.h"

namespace movirak::fli {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A chunk is a 32-bit size and a 16-bit type, then its data. The size counts these six header
// bytes, so chunk(13, {}) claims 6. A claimedSize of 0 asks for the true size, and no pad byte is
// added: three bytes of data give an odd size of 9.
Bytes chunk(std::uint16_t type, const Bytes& data, std::size_t claimedSize = 0) {
  Bytes out;
  putU32(out, claimedSize ? claimedSize : 6 + data.size());
  putU16(out, type);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The claimed values change only what the header says; the chunks stay whole behind it.
// frame({black}) is 22 bytes, 16 of header and 6 of chunk, the figure the claimed sizes below play
// against.
Bytes frame(const std::vector<Bytes>& chunks, std::size_t claimedChunks = 0, std::size_t claimedSize = 0) {
  Bytes body;
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes out;
  putU32(out, claimedSize ? claimedSize : 16 + body.size());
  putU16(out, 0xF1FA);
  putU16(out, claimedChunks ? claimedChunks : chunks.size());
  out.resize(16, 0);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// An FLC header for a 16 x 8 picture of the given number of frames, then the frames.
Bytes file(const std::vector<Bytes>& frames, std::size_t frameCount = 0, std::uint16_t width = 16,
           std::uint16_t height = 8, std::uint16_t depth = 8, std::uint16_t magic = 0xAF12) {
  // The first four bytes, where the file's size belongs, stay 0 in every file built here, so the
  // cases that must play do so without it.
  Bytes out(4, 0);
  putU16(out, magic);
  putU16(out, frameCount ? frameCount : frames.size());
  putU16(out, width);
  putU16(out, height);
  putU16(out, depth);
  out.resize(128, 0);
  out[16] = 50;
  for (const Bytes& f : frames) out.insert(out.end(), f.begin(), f.end());
  return out;
}

// The smallest chunk that draws a whole picture: it sets every pixel to 0 and has no data, so it
// suits any picture size.
const Bytes black = chunk(13, {});

// A BYTE_RUN chunk's data for a 16 x 8 picture of colour 5, and extra bytes after it.
Bytes byteRunOf16x8(std::size_t extra) {
  Bytes data;
  // Each line is a packet count of 1, then a run of 16 pixels of colour 5: 24 bytes in all, ending
  // exactly at the last line's end.
  for (int y = 0; y < 8; ++y) data.insert(data.end(), {1, 16, 5});
  data.resize(data.size() + extra, 0);
  return data;
}

// The constructor alone must refuse these, before any frame is asked for.
TEST(MalformedFiles, HeadersThatAreNoAnimation) {
  const struct {
    Bytes bytes;
    std::string message;
  } cases[] = {
      {Bytes(100, 0), "not an FLI or FLC animation (too short for a header)"},
      {file({frame({black})}, 0, 16, 8, 8, 0x1234), "not an FLI or FLC animation"},
      {file({frame({black})}, 0, 0, 8), "has no picture size"},
      {file({frame({black})}, 0, 16, 0), "has no picture size"},
      {file({frame({black})}, 0, 4097, 4097), "picture of 4097 x 4097 is too large"},
      {file({frame({black})}, 0, 16, 8, 4), "has 4 bits a pixel; only 8, 15, 16 and 24 are played"},
      // Bullfrog's 12-byte header: the first frame's size where the depth belongs.
      {[] {
         Bytes f = file({frame({black})}, 0, 16, 8, 0);
         f.resize(12);
         // The data length is chosen for the frame size it gives: 32802 + 6 + 16 = 32824. With the
         // header cut to 12 bytes, the low half of that size lands at offset 12, where a depth is
         // read, yet the message must speak of the header and not of 32824 bits a pixel.
         const Bytes first = frame({chunk(13, Bytes(32802, 0))});
         f.insert(f.end(), first.begin(), first.end());
         return f;
       }(),
       "not an FLI or FLC animation: its header is not one"},
      {[] {
         Bytes f = file({frame({black})});
         setU32(f, 6, 0);  // no frame count, no width
         // The height goes as well. A picture without a size but with a frame count gets "has no
         // picture size" above; with both gone a message of its own is due.
         setU16(f, 10, 0);
         return f;
       }(),
       "has a blank header: it gives no picture size and no frame count"},
      {file({frame({black})}, 0, 16, 8, 16, 0xAF11), "has 16 bits a pixel; an FLI has 8"},
      {file({frame({black})}, 0, 16, 8, 8, 0xAF30), "an FLC animation compressed with Huffman or BWT, which this player cannot show"},
      {file({}), "has no frames"},
  };
  for (const auto& c : cases) {
    try {
      Decoder decoder(c.bytes);
      ADD_FAILURE() << "accepted; wanted: " << c.message;
    } catch (const DecodeError& error) {
      // The whole text is compared, so a message reworded in the decoder has to change here too.
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// Here the constructor must succeed, and the damage shows only while decoding: decodeNext()
// returns false at the bad frame and problem() says why.
TEST(MalformedFiles, DamagedFramesAndChunks) {
  const Bytes good = frame({black});
  // One packet that skips no colours, with a count byte of 0 that stands for 256: 4 + 768 bytes of
  // data. It gives one case below a sound first frame.
  const Bytes fullPalette = chunk(4, [] {
    Bytes d = {1, 0, 0, 0};
    d.resize(4 + 768, 7);
    return d;
  }());
  // Sizes are forgiven narrowly. A frame of 22 bytes claiming 23 is cut short, as is a last frame
  // of 24 with 22 left, and a chunk of 6 bytes claiming 7 or 8 runs past its frame. An even size
  // just one byte too long passes in the next test, since that byte can be a missing pad.
  const struct {
    std::string name;
    Bytes bytes;
    int framesDecoded;
    // Data that falls outside the picture must still be present: {0, 0, 1, 0, 1, 20, 5} skips past
    // the line, then promises five bytes that are not there, so the chunk runs past its end. At 24
    // bits a run's pixel takes three bytes, and {1, 16, 5, 6} breaks off inside it.
    std::string problem;
  } cases[] = {
      {"truncated in frame 2", [&] { Bytes f = file({good, good, good}); f.resize(128 + good.size() + 10); return f; }(),
       1, "frame 2 of 3 is cut short"},
      {"frame size past the file", file({good, frame({black}, 0, 5000)}), 1, "frame 2 of 2 is cut short"},
      {"odd frame size one past the file", file({good, frame({black}, 0, 23)}), 1, "frame 2 of 2 is cut short"},
      {"an even chunk two bytes past its frame", file({frame({chunk(13, {}, 8)}, 0, 22), good}),
       0, "frame 1 of 2 is damaged: has a chunk whose size runs past it"},
      {"an odd chunk one byte past its frame", file({frame({chunk(13, {}, 7)}, 0, 22), good}),
       0, "frame 1 of 2 is damaged: has a chunk whose size runs past it"},
      {"the last frame two bytes short of the file", [&] { Bytes f = file({good, frame({chunk(13, {0, 0})})}); f.resize(f.size() - 2); return f; }(),
       1, "frame 2 of 2 is cut short"},
      {"FLI_COPY sized its data + 3", file({frame({chunk(16, Bytes(128, 1), 131)})}), 0,
       "frame 1 of 1 is damaged: FLI_COPY chunk is shorter than the picture"},
      {"FLI_COPY sized its data + 4, the rest of its data missing", file({frame({chunk(16, Bytes(126, 1), 132)})}), 0,
       "frame 1 of 1 is damaged: FLI_COPY chunk is shorter than the picture"},
      // Bytes left after packets that strayed: data of another kind than the chunk's.
      {"BYTE_RUN runs across every line's end, two bytes after", [] {
         Bytes data;
         for (int y = 0; y < 8; ++y) data.insert(data.end(), {1, 20, 5});
         // These two bytes turn the straying runs into damage; runs past a line with nothing after
         // them are clipped, as in HandComputedFrames.
         data.insert(data.end(), {7, 7});
         return file({frame({chunk(15, data)})});
       }(), 0, "frame 1 of 1 is damaged: BYTE_RUN chunk holds more than its picture"},
      {"DELTA_FLI packet past its line, two bytes after", file({good, frame({chunk(12, {0, 0, 1, 0, 1, 20, 1, 9, 7, 7})})}),
       1, "frame 2 of 2 is damaged: DELTA_FLI chunk holds more than its picture"},
      {"DELTA_FLC line below the picture, two bytes after",
       file({good, frame({chunk(7, {1, 0, 0xF8, 0xFF, 1, 0, 0, 1, 3, 4, 7, 7})})}), 1,
       "frame 2 of 2 is damaged: DELTA_FLC chunk holds more than its picture"},
      {"frame size below its header", file({frame({black}, 0, 10)}), 0, "frame 1 of 1 has a bad size"},
      {"missing frames", file({good, good}, 4), 2, "frame 3 of 4 is missing: the file ends early"},
      {"chunk count past the frame", file({frame({black}, 3)}), 0, "frame 1 of 1 is damaged: has more chunks than fit in it"},
      {"chunk size past the frame", file({frame({chunk(13, {}, 90)})}), 0,
       "frame 1 of 1 is damaged: has a chunk whose size runs past it"},
      {"byte run data ends early", file({frame({chunk(15, {1, 16, 5, 1, 8})})}), 0,
       "frame 1 of 1 is damaged: BYTE_RUN chunk runs past its end"},
      {"delta FLC undefined opcode", file({good, frame({chunk(7, {1, 0, 0, 0x40})})}), 1,
       "frame 2 of 2 is damaged: DELTA_FLC chunk has an undefined opcode"},
      {"copy shorter than the picture", file({frame({chunk(16, Bytes(100, 1))})}), 0,
       "frame 1 of 1 is damaged: FLI_COPY chunk is shorter than the picture"},
      // The high-colour kinds' chunks, as checked.
      {"15-bit BYTE_RUN data ends early", file({frame({chunk(15, {1, 32, 5, 1, 8})})}, 0, 16, 8, 15), 0,
       "frame 1 of 1 is damaged: BYTE_RUN chunk runs past its end"},
      {"24-bit pixel run with a pixel cut short", file({frame({chunk(25, {1, 16, 5, 6})})}, 0, 16, 8, 24), 0,
       "frame 1 of 1 is damaged: BYTE_RUN chunk runs past its end"},
      {"16-bit delta past its end", file({good, frame({chunk(27, {1, 0, 1, 0, 0, 2, 1, 2})})}, 0, 16, 8, 16, 0xAF44), 1,
       "frame 2 of 2 is damaged: DELTA_FLC chunk runs past its end"},
      {"16-bit delta packet past its line, two bytes after",
       file({good, frame({chunk(7, {1, 0, 1, 0, 20, 1, 1, 2, 7, 7})})}, 0, 16, 8, 16), 1,
       "frame 2 of 2 is damaged: DELTA_FLC chunk holds more than its picture"},
      {"24-bit copy one line short", file({frame({chunk(26, Bytes(16 * 7 * 3, 1))})}, 0, 16, 8, 24), 0,
       "frame 1 of 1 is damaged: FLI_COPY chunk is shorter than the picture"},
      {"an odd width's copy without its even lines", file({frame({chunk(16, Bytes(15 * 8 * 2, 1))})}, 0, 15, 8, 15), 0,
       "frame 1 of 1 is damaged: FLI_COPY chunk is shorter than the picture"},
      {"huge packet count", file({frame({fullPalette}), frame({chunk(12, {0, 0, 1, 0, 255})})}), 1,
       "frame 2 of 2 is damaged: DELTA_FLI chunk runs past its end"},
      {"packet past a line, its data missing", file({good, frame({chunk(12, {0, 0, 1, 0, 1, 20, 5})})}), 1,
       "frame 2 of 2 is damaged: DELTA_FLI chunk runs past its end"},
  };
  for (const auto& c : cases) {
    Decoder decoder(c.bytes);
    int decoded = 0;
    while (decoder.decodeNext()) ++decoded;
    EXPECT_EQ(decoded, c.framesDecoded) << c.name;
    EXPECT_EQ(decoder.problem(), c.problem) << c.name;
    // The false is final: asking again may not step over a bad first frame to the sound one behind
    // it, which some of these files have.
    EXPECT_FALSE(decoder.decodeNext()) << c.name << ": decoding stays stopped";
  }
}

// The accepted side of the limits above. A last frame of 24 bytes with 23 in the file, and a chunk
// of 7 bytes claiming 8 in a frame that counts 23, each lack just the byte that would make the
// length even.
TEST(MalformedFiles, WhatAWriterMayLeaveIsNoDamage) {
  const struct {
    std::string name;
    // In the last case 0xFFEC is -20, a skip of 20 lines in a picture of 8, so its one run is
    // dropped. Nothing is left unread after it, and that makes it no damage.
    Bytes bytes;
  } cases[] = {
      {"the last frame a pad byte short of the file", [] { Bytes f = file({frame({chunk(13, {0, 0})})}); f.pop_back(); return f; }()},
      {"an even chunk a pad byte past its frame", file({frame({chunk(13, {0}, 8)}, 0, 23), frame({black})})},
      {"BYTE_RUN with its pad byte", file({frame({chunk(15, byteRunOf16x8(1))})})},
      // Lines read to their ends, then bytes the writer left unused.
      {"BYTE_RUN with two bytes after its lines", file({frame({chunk(15, byteRunOf16x8(2))})})},
      {"DELTA_FLI with two bytes after its lines", file({frame({black}), frame({chunk(12, {0, 0, 1, 0, 0, 7, 7})})})},
      {"DELTA_FLC with two bytes after its lines", file({frame({black}), frame({chunk(7, {1, 0, 0, 0, 7, 7})})})},
      {"a 16-bit delta with two bytes after its lines",
       file({frame({black}), frame({chunk(7, {1, 0, 0, 0, 7, 7})})}, 0, 16, 8, 16)},
      {"a palette announcing colours it does not hold", file({frame({chunk(4, {2, 0, 0, 3, 1, 2, 3}), black})})},
      // Lines skipped past the bottom: what is drawn there is dropped.
      {"a 16-bit delta drawing below the picture",
       file({frame({chunk(27, {1, 0, 0xEC, 0xFF, 1, 0, 3, 0xFE, 7, 7})})}, 0, 16, 8, 16, 0xAF44)},
  };
  for (const auto& c : cases) {
    Decoder decoder(c.bytes);
    int decoded = 0;
    while (decoder.decodeNext()) ++decoded;
    EXPECT_EQ(decoded, decoder.header().frames) << c.name;
    // decodeNext() returns false at the ordinary end too, so the empty problem is what tells that
    // end from a stop at damage.
    EXPECT_EQ(decoder.problem(), "") << c.name;
  }
}

TEST(MalformedFiles, APaletteChunkAppliesTheColoursItHolds) {
  // Two packets announced: from index 2, three colours of which one and a
  // half are there; the second packet never comes.
  Decoder decoder(file({frame({chunk(4, {2, 0, 2, 3, 10, 20, 30, 40, 50}), black})}));
  ASSERT_TRUE(decoder.decodeNext());
  const Palette& palette = decoder.picture().palette;
  EXPECT_EQ(palette[2], (Rgb{10, 20, 30}));
  // Index 3 has its red and green, 40 and 50, but no blue; a colour that is not whole must leave
  // its entry alone.
  EXPECT_EQ(palette[3], (Rgb{0, 0, 0}));
  EXPECT_EQ(palette[1], (Rgb{0, 0, 0}));
}

TEST(MalformedFiles, DamagedFrameLeavesTheLastGoodPicture) {
  std::mt19937 random(1);
  const auto frames = testing::mixedFrames(random, 16, 8, 2, false);
  const Bytes bytes = encodeFlc(frames, 10);
  // A run of 100 pixels with no colour byte after it.
  const Bytes bad = frame({chunk(15, {1, 100})});
  Decoder decoder(bytes);
  ASSERT_TRUE(decoder.decodeNext());
  ASSERT_TRUE(decoder.decodeNext());
  const Picture second = decoder.picture();
  // The same file with its ring frame replaced by a damaged one.
  Bytes cut = bytes;
  // encodeFlc writes the two frames and then the ring frame. Two steps by frame size from the end
  // of the 128-byte header reach the ring frame's start, where the file is cut.
  std::size_t at = 128;
  for (int i = 0; i < 2; ++i) at += getU32(cut, at);
  cut.resize(at);
  cut.insert(cut.end(), bad.begin(), bad.end());
  Decoder damaged(cut);
  damaged.decodeNext();
  damaged.decodeNext();
  EXPECT_FALSE(damaged.decodeNext());
  // A frame that fails must not leave a half-drawn picture behind.
  EXPECT_EQ(damaged.picture(), second);
  EXPECT_EQ(damaged.problem(), "the ring frame is damaged: BYTE_RUN chunk runs past its end");
  // Looping starts over from frame 1 when the ring frame cannot bring it back.
  ASSERT_TRUE(damaged.loop());
  EXPECT_EQ(damaged.frameNumber(), 1);
  EXPECT_EQ(damaged.picture(), frames.front());
}

TEST(MalformedFiles, EmptyChunksAndUnknownChunksAreHarmless) {
  // Unknown chunks inside a frame, a postage stamp, and chunks beside the
  // frames (a prefix, a segment table, one of nobody's) are skipped by size.
  const Bytes prefix = chunk(0xF100, {1, 2, 3, 4});
  const Bytes segments = chunk(0xF1FB, {0, 0});
  // The count of 2 has to be passed in, because the list has six entries and only three are
  // frames, the last being the ring frame. The frames without chunks leave the picture as it was.
  const Bytes bytes = file({prefix, frame({chunk(0x7777, {1, 2, 3}), chunk(18, {}), black}), segments, frame({}),
                            chunk(0x1234, {}), frame({})},
                           2);
  Decoder decoder(bytes);
  EXPECT_TRUE(decoder.decodeNext());
  EXPECT_TRUE(decoder.decodeNext());
  EXPECT_TRUE(decoder.decodeNext());
  EXPECT_TRUE(decoder.atRing());
  EXPECT_EQ(decoder.problem(), "");
}

}  // namespace
}  // namespace movirak::fli

namespace movirak::fli {
namespace {

// Frames worked out by hand, for what ffmpeg 5.1 decodes wrongly or refuses.
TEST(HandComputedFrames, WhereFfmpegCannotBeTheReference) {
  const struct {
    std::string name;
    std::uint16_t width, height;
    // Count bytes change meaning between chunk kinds. In BYTE_RUN a positive count is a run and a
    // negative one a literal; in the delta chunks it is the other way round. So 4, 9 draws four 9s
    // in BYTE_RUN, while -2, 3 draws two 3s in DELTA_FLI.
    std::vector<Bytes> secondFrame;
    // The rows one after another. In the first case the word 0x8007 sets the line's last pixel to
    // 7, and the packet then copies the word 5, 6, which gives 5, 6, 7.
    std::vector<std::uint8_t> pixels;
  } cases[] = {
      {"DELTA_FLC last pixel of an odd line", 3, 2, {chunk(7, {1, 0, 0x07, 0x80, 1, 0, 0, 1, 5, 6})}, {5, 6, 7, 0, 0, 0}},
      {"DELTA_FLC skip, then a replicated word", 5, 3, {chunk(7, {1, 0, 0xFE, 0xFF, 1, 0, 2, static_cast<std::uint8_t>(-1), 8, 9})},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 9, 0}},
      {"FLI_COPY on a width not a multiple of four", 5, 1, {chunk(16, {1, 2, 3, 4, 5})}, {1, 2, 3, 4, 5}},
      {"BYTE_RUN count 0 is no packet at all", 4, 1, {chunk(15, {1, 0, 4, 9})}, {9, 9, 9, 9}},
      {"DELTA_FLI copy then run", 6, 1, {chunk(12, {0, 0, 1, 0, 2, 1, 1, 1, 1, static_cast<std::uint8_t>(-2), 3})},
       {0, 1, 0, 3, 3, 0}},
      // Packets that run past a line or the picture: what lies outside is
      // dropped, the rest of the chunk still decodes.
      {"DELTA_FLI one pixel at x = width, as GIMP writes", 3, 2,
       {chunk(12, {0, 0, 2, 0, 2, 0, 1, 4, 2, 1, 9, 1, 0, 1, 5})}, {4, 0, 0, 5, 0, 0}},
      {"DELTA_FLI run past the line", 4, 1, {chunk(12, {0, 0, 1, 0, 1, 2, static_cast<std::uint8_t>(-5), 7})},
       {0, 0, 7, 7}},
      {"DELTA_FLI skips on a line below the picture and far past a line", 3, 1,
       {chunk(12, {0, 0, 2, 0, 2, 0, 1, 5, 5, static_cast<std::uint8_t>(-2), 7, 1, 3, 1, 6})}, {5, 0, 0}},
      {"DELTA_FLI lines below the picture", 2, 2, {chunk(12, {1, 0, 3, 0, 1, 0, 1, 6, 1, 0, 1, 8, 1, 0, 1, 9})},
       {0, 0, 6, 0}},
      {"BYTE_RUN run past the line", 3, 2, {chunk(15, {1, 5, 4, 1, 3, 2})}, {4, 4, 4, 2, 2, 2}},
      {"BYTE_RUN literal past the line", 2, 2, {chunk(15, {1, static_cast<std::uint8_t>(-3), 1, 2, 3, 1, 2, 8})},
       {1, 2, 8, 8}},
      {"DELTA_FLC words past an odd line", 3, 1, {chunk(7, {1, 0, 1, 0, 0, 2, 1, 2, 3, 4})}, {1, 2, 3}},
      {"DELTA_FLC pair run past an odd line", 3, 1, {chunk(7, {1, 0, 1, 0, 0, static_cast<std::uint8_t>(-2), 5, 6})},
       {5, 6, 5}},
      {"DELTA_FLC lines below the picture", 2, 1, {chunk(7, {2, 0, 1, 0, 0, 1, 3, 4, 1, 0, 0, 1, 5, 6})}, {3, 4}},
  };
  for (const auto& c : cases) {
    // The black first frame sets every pixel to 0, so whatever the second frame does not draw is a
    // 0 in the expected pixels.
    Decoder decoder(file({frame({black}), frame(c.secondFrame)}, 2, c.width, c.height));
    ASSERT_TRUE(decoder.decodeNext()) << c.name;
    ASSERT_TRUE(decoder.decodeNext()) << c.name << ": " << decoder.problem();
    EXPECT_EQ(decoder.picture().pixels, c.pixels) << c.name;
  }
}

}  // namespace
}  // namespace movirak::fli
