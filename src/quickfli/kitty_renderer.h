#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fli/rgb_frames.h"
#include "quickfli/picture_renderer.h"

namespace movirak::quickfli {

// Pictures in kitty's graphics protocol as one image that is kept and
// changed in place: the first picture goes whole, each later one only as the
// rectangle that changed, composed onto the image's frame and placed again;
// all of it zlib-compressed, and no answer asked of the terminal. Pure: it
// returns bytes.
class KittyRenderer final : public PictureRenderer {
 public:
  // Without frameEdits (Konsole takes the first image and ignores every
  // edit of it), each picture that changed is the image anew, whole.
  explicit KittyRenderer(bool frameEdits = true) : frameEdits_(frameEdits) {}

  // The bytes that delete the image (number 1) and free its data.
  static std::string_view removeSequence();

  void place(const CellArea& area, int cellWidthPixels, int cellHeightPixels) override;
  std::string_view render(const fli::Picture& picture) override;

 private:
  std::string command(std::string_view keys, std::span<const std::uint8_t> rgb) const;

  bool frameEdits_;
  CellArea area_{1, 1, 1, 1};
  bool sent_ = false;
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> shown_;  // RGB of what the image holds
  fli::Rgb24Converter converter_;
  std::vector<std::uint8_t> part_;
  std::string out_;  // the last frame's bytes
};

}  // namespace movirak::quickfli
