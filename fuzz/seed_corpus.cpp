// fli-seed-corpus FOLDER: small valid animations for the fuzzer to start from.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "fli/fli_encoder.h"
#include "fli/fli_fixtures.h"
#include "fli/high_colour_writer.h"
#include "fli/writer_quirks.h"

namespace {

using namespace movirak::fli;

// Each picture is the one before it with a few changes, which gives the encoder deltas to write.
// Width and height must not be 0, because pixel positions are taken modulo the pixel count.
std::vector<Picture> frames(std::mt19937& random, std::uint16_t width, std::uint16_t height, int count) {
  std::vector<Picture> result;
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(std::size_t{width} * height, 0);
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& rgb : picture.palette) rgb = {expandSixBits(static_cast<std::uint8_t>(byte(random) & 63)), 0, 0};
  for (int f = 0; f < count; ++f) {
    // Frame f sets 1 + 3f pixels: 1, 4, 7 and so on. A position comes from one byte, so only the
    // first 256 pixels can be hit; the largest picture asked for here, 64 x 3, has 192.
    for (int i = 0; i < 1 + f * 3; ++i) picture.pixels[static_cast<std::size_t>(byte(random)) % picture.pixels.size()] = static_cast<std::uint8_t>(byte(random));
    // The third frame turns blank, so one step changes the whole picture to a single colour.
    if (f == 2) std::fill(picture.pixels.begin(), picture.pixels.end(), 0);
    // One palette entry is replaced in each frame, so colours change between frames as well. f has
    // to fit in six bits, which limits count to 64.
    picture.palette[static_cast<std::size_t>(f)] = {expandSixBits(static_cast<std::uint8_t>(f)), 0, 0};
    result.push_back(picture);
  }
  return result;
}

void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: fli-seed-corpus FOLDER\n", stderr);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  // The fixed seed repeats the same draws on each run. The generator is shared by the calls below,
  // so adding or moving one changes the files made after it.
  std::mt19937 random(7);
  write(folder / "small.fli", encodeFli(frames(random, 16, 10, 5), 5));
  write(folder / "odd.flc", encodeFlc(frames(random, 7, 5, 4), 30));
  write(folder / "wide.flc", encodeFlc(frames(random, 64, 3, 6), 30));
  // A single picture with speed 0: no second picture to encode a change for.
  write(folder / "one.fli", encodeFli(frames(random, 3, 3, 1), 0));
  // Other writers' layouts, which the decoder takes as they are.
  const auto mixed = testing::parseOurs(encodeFli(testing::mixedFrames(random, 20, 9, 8, true), 5));
  // The same pictures go through several writers, so these seeds differ in layout and not in
  // content.
  write(folder / "aseprite-end.fli", testing::write(mixed, testing::Writer::aseprite));
  write(folder / "animator1.fli", testing::write(mixed, testing::Writer::animator1));
  write(folder / "animator-copy.fli", testing::write(mixed, testing::Writer::animatorFliCopy));
  const auto palettes = testing::parseOurs(encodeFlc(testing::paletteRunFrames(random, 12, 6, 5), 40));
  write(folder / "aseprite-palettes.flc",
        testing::write(testing::withAsepritePalettes(palettes), testing::Writer::aseprite));
  const auto deltas = testing::parseOurs(encodeFlc(testing::mixedFrames(random, 18, 7, 7, false), 40));
  write(folder / "civilization3.flc", testing::write(deltas, testing::Writer::civilization3));
  write(folder / "hex-editor.fli", testing::write(mixed, testing::Writer::hexEditorTest));
  // Frame chunks typed the old way, and more of them than the header counts.
  std::vector<std::uint8_t> uncounted = encodeFlc(frames(random, 9, 6, 6), 30);
  // Offset 6 of the header holds the frame count. It now says 3 though 6 pictures were encoded.
  setU16(uncounted, 6, 3);
  // A frame chunk starts with four bytes of size and then its type, so this retypes the first
  // frame only.
  setU16(uncounted, headerSize + 4, static_cast<std::uint16_t>(ChunkType::oldFrame));
  write(folder / "uncounted.flc", uncounted);
  // The high-colour kinds, in runs of bytes and of pixels.
  const testing::HighColourKind flh{0xAF12, 16, PixelFormat::rgb555, ChunkType::byteRun};
  const testing::HighColourKind flt{0xAF44, 24, PixelFormat::bgr24, ChunkType::pixelRun};
  // The pictures are made in the format of the kind that encodes them, so the two must be changed
  // together.
  write(folder / "flh.flc", testing::encodeHighColour(testing::highColourFrames(random, flh.format, 13, 6, 6), flh, 40));
  write(folder / "flt.flc", testing::encodeHighColour(testing::highColourFrames(random, flt.format, 12, 5, 6), flt, 40));
  return 0;
}
