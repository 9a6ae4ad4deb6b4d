#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fli/fli_format.h"
#include "console/colour_depth.h"
#include "console/terminal_answers.h"
#include "quickfli/picture_renderer.h"

typedef struct ChafaCanvas ChafaCanvas;
typedef struct ChafaTermInfo ChafaTermInfo;

namespace movirak::quickfli {

// How pictures are drawn: quadrant or half block symbols, or a graphics protocol.
enum class PixelMode { symbols, halves, sixels, kitty, iterm2 };

// What the terminal can show: what it answered, where it did, and its
// environment as chafa reads it otherwise.
struct TerminalAbilities {
  PixelMode pixels = PixelMode::symbols;
  ColourDepth colours = ColourDepth::indexed16;
  bool blockGlyphs = true;  // the character set has the block symbols (UTF-8)
};
TerminalAbilities detectAbilities(const TerminalAnswers& answers);

// The user's choice where the guess is wrong: from --pixelation and
// --colors, else QUICKFLI_PIXELATION and QUICKFLI_COLORS; unset, the
// terminal's answers and environment decide.
struct PictureChoice {
  std::optional<PixelMode> pixels;
  std::optional<ColourDepth> colours;
};
// "quarter", "half", "sixel", "kitty", "iterm2", or their first letters.
std::optional<PixelMode> pixelModeNamed(std::string_view name);
// "16", "256", "24bit".
std::optional<ColourDepth> colourDepthNamed(std::string_view name);
TerminalAbilities chosenAbilities(const TerminalAnswers& answers, const PictureChoice& choice);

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
