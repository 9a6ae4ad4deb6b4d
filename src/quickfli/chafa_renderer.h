#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fli/fli_format.h"
#include "quickfli/picture_renderer.h"

typedef struct ChafaCanvas ChafaCanvas;
typedef struct ChafaTermInfo ChafaTermInfo;

namespace movirak::quickfli {

// Pictures in sixel or iTerm2's protocol through libchafa, which knows
// both and dithers for sixel's palette.
class ChafaRenderer final : public PictureRenderer {
 public:
  enum class Protocol { sixel, iterm2 };
  explicit ChafaRenderer(Protocol protocol);
  ~ChafaRenderer() override;
  ChafaRenderer(const ChafaRenderer&) = delete;
  ChafaRenderer& operator=(const ChafaRenderer&) = delete;

  void place(const CellArea& area, int cellWidthPixels, int cellHeightPixels) override;
  std::string_view render(const fli::Picture& picture) override;

 private:
  void drawPixels(const fli::Picture& picture);

  Protocol protocol_;
  ChafaTermInfo* termInfo_ = nullptr;
  ChafaCanvas* canvas_ = nullptr;
  CellArea area_{1, 1, 1, 1};
  std::vector<std::uint8_t> rgba_;
  std::string out_;  // the last frame's bytes
};

}  // namespace movirak::quickfli
