/*
 * Checks the encoder and decoder against each other: pictures go through encodeFli or encodeFlc,
 * and the decoder must bring back equal ones. expectRoundTrip compares what decodeAll returns, one
 * picture more than went in, as the file ends in a ring frame leading back to frame 1. Other tests
 * look at header fields, chunk types, delays, looping and the picture's shape. The random
 * generators have fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fli/fli_decoder.h"
#include "fli/fli_encoder.h"
#include "fli/fli_fixtures.h"

namespace movirak::fli {
namespace {

// Decodes every frame and the ring frame, which must bring back frame 1.
std::vector<Picture> decodeAll(const std::vector<std::uint8_t>& file, std::size_t frames) {
  Decoder decoder(file);
  EXPECT_EQ(decoder.header().frames, frames);
  std::vector<Picture> pictures;
  while (decoder.decodeNext()) pictures.push_back(decoder.picture());
  // A false from decodeNext does not say why the loop ended: no problem and atRing together mean
  // it got through the ring frame.
  EXPECT_EQ(decoder.problem(), "");
  EXPECT_TRUE(decoder.atRing());
  return pictures;
}

void expectRoundTrip(const std::vector<Picture>& frames, const std::vector<std::uint8_t>& file) {
  const std::vector<Picture> decoded = decodeAll(file, frames.size());
  // 13 frames decode to 14 pictures. The size is settled first, as the loop below indexes decoded
  // by positions in frames.
  ASSERT_EQ(decoded.size(), frames.size() + 1);
  for (std::size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(decoded[i], frames[i]) << "frame " << i + 1;
  EXPECT_EQ(decoded.back(), frames.front()) << "the ring frame";
}

TEST(CodecRoundTrip, RandomFramesAndPalettesAtEverySize) {
  std::mt19937 random(42);
  // deltaFlc works on pairs of pixels, so odd widths such as 7 and 321 leave one over at the end
  // of a row. The generator runs on from size to size: one added in the middle changes the
  // pictures of those after it.
  const std::pair<std::uint16_t, std::uint16_t> sizes[] = {{1, 1},   {2, 1},  {3, 3},   {7, 5},    {320, 200},
                                                           {321, 7}, {640, 3}, {9, 300}, {1000, 2}, {255, 255}};
  for (auto [width, height] : sizes) {
    const auto fli = testing::mixedFrames(random, width, height, 13, true);
    expectRoundTrip(fli, encodeFli(fli, 5));
    const auto flc = testing::mixedFrames(random, width, height, 13, false);
    expectRoundTrip(flc, encodeFlc(flc, 40));
  }
}

TEST(CodecRoundTrip, SingleFrameAndStillFrames) {
  std::mt19937 random(3);
  auto frames = testing::mixedFrames(random, 40, 30, 1, true);
  expectRoundTrip(frames, encodeFlc(frames, 10));
  // Three equal pictures: neither pixels nor palette change after the first.
  frames.push_back(frames.front());
  frames.push_back(frames.front());
  expectRoundTrip(frames, encodeFli(frames, 3));
}

TEST(CodecEncoder, HeaderFieldsAndChunkChoice) {
  std::mt19937 random(5);
  const auto frames = testing::mixedFrames(random, 320, 200, 7, true);
  const auto file = encodeFli(frames, 5);
  const Header header = parseHeader(file);
  EXPECT_EQ(header.type, FileType::fli);
  EXPECT_EQ(header.width, 320);
  EXPECT_EQ(header.height, 200);
  EXPECT_EQ(header.frames, 7);
  EXPECT_EQ(header.speed, 5u);
  EXPECT_EQ(header.fileSize, file.size());
  EXPECT_TRUE(std::all_of(file.begin() + 42, file.begin() + 128, [](std::uint8_t b) { return b == 0; }));
  const auto types = testing::chunkTypes(file);
  for (ChunkType wanted : {ChunkType::color64, ChunkType::byteRun, ChunkType::deltaFli, ChunkType::black,
                           ChunkType::fliCopy}) {
    EXPECT_NE(std::find(types.begin(), types.end(), static_cast<std::uint16_t>(wanted)), types.end())
        << static_cast<int>(wanted);
  }
  // The header's count leaves the ring out, the chunks do not: 7 frames make 8 frame chunks.
  EXPECT_EQ(std::count(types.begin(), types.end(), static_cast<std::uint16_t>(ChunkType::frame)), 8) << "with the ring";

  const auto flc = encodeFlc(testing::mixedFrames(random, 99, 41, 4, false), 1000);
  const Header flcHeader = parseHeader(flc);
  EXPECT_EQ(flcHeader.type, FileType::flc);
  EXPECT_EQ(flcHeader.speed, 1000u);
  EXPECT_EQ(flcHeader.frameDelay(), std::chrono::milliseconds(1000));
  const auto flcTypes = testing::chunkTypes(flc);
  for (ChunkType wanted : {ChunkType::color256, ChunkType::byteRun, ChunkType::deltaFlc}) {
    EXPECT_NE(std::find(flcTypes.begin(), flcTypes.end(), static_cast<std::uint16_t>(wanted)), flcTypes.end());
  }
}

TEST(CodecDecoder, DelaysAndTheLoopThroughTheRingFrame) {
  Header fli;
  fli.type = FileType::fli;
  fli.speed = 7;
  // An FLI counts its speed in seventieths of a second, so 7 is 100 ms; an FLC counts in
  // milliseconds.
  EXPECT_EQ(fli.frameDelay(), std::chrono::milliseconds(100));
  fli.speed = 0;
  EXPECT_EQ(fli.frameDelay(), defaultDelay);
  Header flc;
  flc.type = FileType::flc;
  flc.speed = 0;
  EXPECT_EQ(flc.frameDelay(), defaultDelay) << "speed 0 is not 200 frames a second";

  std::mt19937 random(9);
  const auto frames = testing::mixedFrames(random, 16, 8, 3, false);
  Decoder decoder(encodeFlc(frames, 25));
  std::vector<int> order;
  for (int i = 0; i < 9; ++i) {
    // With 3 frames the ring is number 4. After it decodeNext returns false, and loop itself moves
    // on to frame 2, whose number is recorded without another decodeNext: the ring has already
    // shown frame 1's picture.
    if (!decoder.decodeNext()) {
      ASSERT_TRUE(decoder.loop());
    }
    order.push_back(decoder.frameNumber());
    EXPECT_EQ(decoder.delay(), std::chrono::milliseconds(25));
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 2, 3, 4, 2, 3}));
}

TEST(Header, TheShapeIsTheWritersWhereItGaveOne) {
  // The shape is width / height x aspectY / aspectX: 320 x 200 at 6:5 gives 1.6 x 5 / 6 = 4/3.
  // Left at 0:0, 320 x 200 still counts as 4:3, while 160 x 100 gets square pixels.
  const struct {
    FileType type;
    std::uint16_t width, height, aspectX, aspectY;
    double shape;
  } cases[] = {
      {FileType::flc, 320, 200, 6, 5, 4.0 / 3.0},
      {FileType::flc, 320, 200, 1, 1, 1.6},    // the writer says square
      {FileType::flc, 320, 200, 0, 0, 4.0 / 3.0},  // unsaid: a PC's screen
      {FileType::flc, 160, 100, 6, 5, 4.0 / 3.0},
      {FileType::flc, 160, 100, 0, 0, 1.6},
      {FileType::flc, 640, 480, 1, 1, 4.0 / 3.0},
      {FileType::flc, 64, 64, 1, 2, 2.0},
      {FileType::flc, 64, 64, 1, 9000, 1.0},   // no pixel is shaped like that
      {FileType::fli, 160, 100, 6, 5, 1.6},     // an FLI has no such field
  };
  for (const auto& c : cases) {
    Header header;
    header.type = c.type;
    header.width = c.width;
    header.height = c.height;
    header.aspectX = c.aspectX;
    header.aspectY = c.aspectY;
    EXPECT_DOUBLE_EQ(header.shape(), c.shape) << c.width << "x" << c.height << " at " << c.aspectX << ":" << c.aspectY;
  }
}

}  // namespace
}  // namespace movirak::fli
