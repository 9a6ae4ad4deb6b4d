#include "fli/rgb_frames.h"

#include "fli/fli_decoder.h"

namespace movirak::fli {

void appendRgb24(const Picture& picture, std::vector<std::uint8_t>& out) {
  const std::size_t start = out.size();
  out.resize(start + picture.pixels.size() * 3);
  std::uint8_t* rgb = out.data() + start;
  for (const std::uint8_t index : picture.pixels) {
    const Rgb colour = picture.palette[index];
    *rgb++ = colour.r;
    *rgb++ = colour.g;
    *rgb++ = colour.b;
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
