#include "fli/rgb_frames.h"

#include <gtest/gtest.h>

#include <random>

#include "fli/fli_fixtures.h"

namespace movirak::fli {
namespace {

std::vector<std::uint8_t> plainRgb24(const Picture& picture) {
  std::vector<std::uint8_t> rgb;
  for (const std::uint8_t index : picture.pixels) {
    rgb.push_back(picture.palette[index].r);
    rgb.push_back(picture.palette[index].g);
    rgb.push_back(picture.palette[index].b);
  }
  return rgb;
}

// The converter keeps the last frame and redoes only what changed, so one
// converter is fed frames of every kind and size in turn, including sizes
// whose pixel count is no multiple of the groups it compares.
TEST(Rgb24Converter, EveryFrameEqualsAFreshConversion) {
  std::mt19937 random(7);
  Rgb24Converter converter;
  const std::pair<std::uint16_t, std::uint16_t> sizes[] = {{1, 1}, {3, 3}, {7, 5}, {320, 200}, {321, 7}, {8, 8}};
  for (auto [width, height] : sizes) {
    for (const Picture& picture : testing::mixedFrames(random, width, height, 30, false)) {
      const auto rgb = converter.convert(picture);
      ASSERT_EQ(std::vector<std::uint8_t>(rgb.begin(), rgb.end()), plainRgb24(picture))
          << width << " x " << height;
    }
  }
}

}  // namespace
}  // namespace movirak::fli
