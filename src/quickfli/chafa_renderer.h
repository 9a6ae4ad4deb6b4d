#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fli/fli_format.h"
#include "console/colour_depth.h"
#include "console/terminal_answers.h"
#include "quickfli/picture_renderer.h"

typedef struct ChafaCanvas ChafaCanvas;
typedef struct ChafaTermInfo ChafaTermInfo;

namespace movirak::quickfli {

enum class PixelMode { symbols, sixels, kitty, iterm2 };

// What the terminal can show: what it answered, where it did, and its
// environment as chafa reads it otherwise.
struct TerminalAbilities {
  PixelMode pixels = PixelMode::symbols;
  ColourDepth colours = ColourDepth::indexed16;
};
TerminalAbilities detectAbilities(const TerminalAnswers& answers);

// Pictures in a terminal graphics protocol (sixel, kitty, iTerm2) through
// libchafa, which knows each protocol and dithers for sixel's palette.
class ChafaRenderer final : public PictureRenderer {
 public:
  explicit ChafaRenderer(TerminalAbilities abilities);
  ~ChafaRenderer() override;
  ChafaRenderer(const ChafaRenderer&) = delete;
  ChafaRenderer& operator=(const ChafaRenderer&) = delete;

  void place(const CellArea& area, int cellWidthPixels, int cellHeightPixels) override;
  std::string_view render(const fli::Picture& picture) override;

 private:
  void drawPixels(const fli::Picture& picture);

  TerminalAbilities abilities_;
  ChafaTermInfo* termInfo_ = nullptr;
  ChafaCanvas* canvas_ = nullptr;
  CellArea area_{1, 1, 1, 1};
  std::vector<std::uint8_t> rgba_;
  std::string out_;  // the last frame's bytes
};

// The renderer for what the terminal can show: block symbols or kitty's
// protocol of our own, or chafa for sixel and iTerm2.
std::unique_ptr<PictureRenderer> makeRenderer(TerminalAbilities abilities);

}  // namespace movirak::quickfli
