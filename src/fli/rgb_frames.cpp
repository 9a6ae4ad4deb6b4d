#include "fli/rgb_frames.h"

#include "fli/fli_decoder.h"

namespace movirak::fli {

void appendRgb24(const Picture& picture, std::vector<std::uint8_t>& out) {
  out.reserve(out.size() + picture.pixels.size() * 3);
  for (const std::uint8_t index : picture.pixels) {
    const Rgb rgb = picture.palette[index];
    out.push_back(rgb.r);
    out.push_back(rgb.g);
    out.push_back(rgb.b);
  }
}

DecodedFrames decodeAllRgb24(std::vector<std::uint8_t> file) {
  Decoder decoder(std::move(file));
  DecodedFrames result;
  while (decoder.decodeNext()) {
    result.frames.emplace_back();
    appendRgb24(decoder.picture(), result.frames.back());
  }
  result.problem = decoder.problem();
  return result;
}

}  // namespace movirak::fli
