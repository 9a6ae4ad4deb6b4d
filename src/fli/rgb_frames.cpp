#include "fli/rgb_frames.h"

#include <cstring>

#include "fli/fli_decoder.h"

namespace movirak::fli {

namespace {

// Each pixel is stored as four bytes three apart, the fourth overwritten by
// the next pixel: one store a pixel instead of three.
void putPixel(std::uint8_t* at, std::uint32_t colour) { std::memcpy(at, &colour, 4); }

}  // namespace

std::span<const std::uint8_t> Rgb24Converter::convert(const Picture& picture) {
  if (picture.format != PixelFormat::indexed) {
    // Colours of their own are read as they are; nothing to keep.
    const std::size_t count = std::size_t{picture.width} * picture.height;
    rgb_.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
      const Rgb colour = colourAt(picture, i);
      rgb_[3 * i] = colour.r;
      rgb_[3 * i + 1] = colour.g;
      rgb_[3 * i + 2] = colour.b;
    }
    known_ = false;
    return {rgb_.data(), count * 3};
  }
  const bool sameFrame = known_ && pixels_.size() == picture.pixels.size() && palette_ == picture.palette;
  if (sameFrame) {
    convertChanged(picture);
  } else {
    convertAll(picture);
  }
  return {rgb_.data(), pixels_.size() * 3};
}

void Rgb24Converter::convertAll(const Picture& picture) {
  palette_ = picture.palette;
  for (std::size_t i = 0; i < colours_.size(); ++i) {
    const std::uint8_t bytes[4] = {palette_[i].r, palette_[i].g, palette_[i].b, 0};
    std::memcpy(&colours_[i], bytes, 4);
  }
  pixels_ = picture.pixels;
  rgb_.resize(pixels_.size() * 3 + 1);
  std::uint8_t* out = rgb_.data();
  for (const std::uint8_t index : pixels_) {
    putPixel(out, colours_[index]);
    out += 3;
  }
  known_ = true;
}

void Rgb24Converter::convertChanged(const Picture& picture) {
  // Compared eight pixels at a time; a group that differs is converted whole.
  constexpr std::size_t group = 8;
  const std::size_t count = pixels_.size();
  const std::uint8_t* now = picture.pixels.data();
  std::uint8_t* before = pixels_.data();
  std::size_t at = 0;
  for (; at + group <= count; at += group) {
    std::uint64_t a, b;
    std::memcpy(&a, now + at, group);
    std::memcpy(&b, before + at, group);
    if (a == b) continue;
    std::memcpy(before + at, now + at, group);
    std::uint8_t* out = rgb_.data() + at * 3;
    // The group's last pixel is stored byte by byte so as not to touch the next group.
    for (std::size_t i = 0; i + 1 < group; ++i, out += 3) putPixel(out, colours_[now[at + i]]);
    const Rgb last = palette_[now[at + group - 1]];
    out[0] = last.r;
    out[1] = last.g;
    out[2] = last.b;
  }
  for (; at < count; ++at) {
    before[at] = now[at];
    const Rgb colour = palette_[now[at]];
    std::uint8_t* out = rgb_.data() + at * 3;
    out[0] = colour.r;
    out[1] = colour.g;
    out[2] = colour.b;
  }
}

DecodedFrames decodeAllRgb24(std::vector<std::uint8_t> file) {
  Decoder decoder(std::move(file));
  Rgb24Converter converter;
  DecodedFrames result;
  while (decoder.decodeNext()) {
    const auto rgb = converter.convert(decoder.picture());
    result.frames.emplace_back(rgb.begin(), rgb.end());
  }
  result.problem = decoder.problem();
  return result;
}

}  // namespace movirak::fli
