// Our decoder against ffmpeg's, frame by frame, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "fli/little_endian.h"
#include "fli/fli_decoder.h"
#include "fli/fli_encoder.h"
#include "fli/fli_fixtures.h"
#include "fli/high_colour_writer.h"
#include "fli/rgb_frames.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace movirak::fli {
namespace {

using movirak::testing::TempDir;

// Works on its own copy of the file. The chunk opens with its whole length, 14 bytes including
// these four, and then its type, 0xF100, low byte first.
std::vector<std::uint8_t> prefixed(std::vector<std::uint8_t> file) {
  // An FLC prefix chunk before frame 1, which players skip.
  const std::vector<std::uint8_t> chunk = {14, 0, 0, 0, 0x00, 0xF1, 0, 0, 1, 2, 3, 4, 5, 6};
  file.insert(file.begin() + headerSize, chunk.begin(), chunk.end());
  // The size at offset 0 must count the 14 bytes just put in, so it is set after the insertion.
  setU32(file, 0, file.size());
  return file;
}

// Raw video has no marks between frames, so ffmpeg's output is cut up by the size of our first
// frame: 320 x 200 in rgb24 is 192000 bytes. Passthrough keeps ffmpeg from repeating or dropping
// frames to even out the timing. A fatal check in here ends only this helper, so a caller's loop
// goes on to its next file.
void expectSameAsFfmpeg(const std::vector<std::uint8_t>& file, const std::string& name) {
  TempDir dir;
  dir.write(name, file);
  const auto result = movirak::testing::runProcess(
      "/usr/bin/ffmpeg",
      {"-v", "error", "-xerror", "-i", name, "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo",
       "-pix_fmt", "rgb24", "-"},
      dir.path().string(), {{"PATH", "/usr/bin:/bin"}});
  ASSERT_EQ(result.exitCode, 0) << "ffmpeg is needed for this test: " << result.errors;
  const DecodedFrames ours = decodeAllRgb24(file);
  EXPECT_EQ(ours.problem, "");
  ASSERT_FALSE(ours.frames.empty());
  const std::size_t frameSize = ours.frames.front().size();
  // Equal totals mean equally many frames, and keep substr and std::mismatch below within ffmpeg's
  // output.
  ASSERT_EQ(result.output.size(), frameSize * ours.frames.size()) << name << ": frame count differs";
  for (std::size_t f = 0; f < ours.frames.size(); ++f) {
    const std::string theirs = result.output.substr(f * frameSize, frameSize);
    // Where char is signed, byte 200 would read as -56 and never match without the cast.
    const auto [mine, other] = std::mismatch(ours.frames[f].begin(), ours.frames[f].end(), theirs.begin(),
                                             [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    // The message is evaluated only on a failure, so mine and other are not dereferenced at the
    // end of a frame.
    ASSERT_EQ(mine, ours.frames[f].end()) << name << ": frame " << f + 1 << " differs at byte "
                                          << (mine - ours.frames[f].begin()) << ": ours " << int(*mine) << ", ffmpeg "
                                          << int(static_cast<std::uint8_t>(*other));
  }
}

bool hasChunk(const std::vector<std::uint8_t>& file, ChunkType type) {
  const auto types = testing::chunkTypes(file);
  return std::find(types.begin(), types.end(), static_cast<std::uint16_t>(type)) != types.end();
}

TEST(FfmpegOracle, FliFramesUsingEveryFliChunk) {
  std::mt19937 random(11);
  auto file = encodeFli(testing::mixedFrames(random, 320, 200, 14, true), 5);
  file = testing::withExtraChunk(file, 2, static_cast<std::uint16_t>(ChunkType::postageStamp), {1, 2, 3, 4, 5, 6});
  file = testing::withExtraChunk(file, 3, 0x1234, {9, 9});  // a chunk nobody knows
  // Checked before comparing, so that a change in the encoder or the fixtures cannot quietly leave
  // a chunk type untested.
  for (ChunkType type : {ChunkType::color64, ChunkType::byteRun, ChunkType::deltaFli, ChunkType::black,
                         ChunkType::fliCopy, ChunkType::postageStamp}) {
    ASSERT_TRUE(hasChunk(file, type)) << static_cast<int>(type);
  }
  expectSameAsFfmpeg(file, "MIXED.FLI");
}

TEST(FfmpegOracle, FlcFramesAtSeveralEvenSizes) {
  std::mt19937 random(12);
  // Only the widths are all even: 640 x 7 has an odd height.
  for (auto [width, height] : {std::pair<std::uint16_t, std::uint16_t>{320, 200}, {64, 48}, {2, 2}, {640, 7}}) {
    auto file = prefixed(encodeFlc(testing::mixedFrames(random, width, height, 9, false), 33));
    for (ChunkType type : {ChunkType::color256, ChunkType::byteRun, ChunkType::deltaFlc}) {
      ASSERT_TRUE(hasChunk(file, type)) << static_cast<int>(type);
    }
    expectSameAsFfmpeg(file, "MIXED" + std::to_string(width) + ".FLC");
  }
}

TEST(FfmpegOracle, HighColourKindsInEveryChunkTheyHold) {
  std::mt19937 random(13);
  // The depth alone does not settle the pixel format: 16 bits mean rgb555 under type 0xAF12 but
  // rgb565 under 0xAF44. The run chunk goes with the type too, byteRun for the first and pixelRun
  // for the second.
  const struct {
    const char* name;
    testing::HighColourKind kind;
  } cases[] = {
      {"FLH15.FLC", {0xAF12, 15, PixelFormat::rgb555, ChunkType::byteRun}},
      {"FLH16.FLC", {0xAF12, 16, PixelFormat::rgb555, ChunkType::byteRun}},  // Autodesk's 16 means 15
      {"TARGA15.FLC", {0xAF44, 15, PixelFormat::rgb555, ChunkType::pixelRun}},
      {"TARGA16.FLC", {0xAF44, 16, PixelFormat::rgb565, ChunkType::pixelRun}},
      {"FLT.FLC", {0xAF12, 24, PixelFormat::bgr24, ChunkType::byteRun}},
      {"TARGA24.FLC", {0xAF44, 24, PixelFormat::bgr24, ChunkType::pixelRun}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto [width, height] : {std::pair<std::uint16_t, std::uint16_t>{40, 30}, {301, 7}}) {
      const auto frames = testing::highColourFrames(random, c.kind.format, width, height, 11);
      const auto file = testing::encodeHighColour(frames, c.kind, 50);
      // The frames written come back, and as ffmpeg reads them.
      Decoder decoder(file);
      EXPECT_EQ(decoder.header().format, c.kind.format);
      // Pixels are compared here in the file's own format; expectSameAsFfmpeg then covers their
      // conversion to rgb24.
      for (const Picture& written : frames) {
        ASSERT_TRUE(decoder.decodeNext()) << decoder.problem();
        EXPECT_EQ(decoder.picture().pixels, written.pixels) << "frame " << decoder.frameNumber();
      }
      expectSameAsFfmpeg(file, c.name);
    }
  }
}

TEST(FfmpegOracle, TargaAnimatorsEightBitKindIsAnFlc) {
  std::mt19937 random(14);
  auto file = encodeFlc(testing::mixedFrames(random, 64, 48, 9, false), 33);
  // The type is stored low byte first at offset 4, so 0x12 becomes 0x44 and the 0xAF in file[5]
  // stays.
  file[4] = 0x44;  // 0xAF44
  expectSameAsFfmpeg(file, "TARGA8.FLC");
}

}  // namespace
}  // namespace movirak::fli
