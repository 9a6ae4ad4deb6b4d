#pragma once

#include <optional>
#include <string_view>

#include "console/colour_depth.h"
#include "console/terminal_answers.h"

namespace movirak::quickfli {

// How pictures are drawn: quadrant or half block symbols, or a graphics protocol.
enum class PixelMode { symbols, halves, sixels, kitty, iterm2 };

// What the terminal can show: what it answered, where it did, and its
// environment as chafa reads it otherwise.
struct TerminalAbilities {
  PixelMode pixels = PixelMode::symbols;
  ColourDepth colours = ColourDepth::indexed16;
  bool blockGlyphs = true;  // the character set has the block symbols (UTF-8)
  // A kitty image edited in place is shown so; Konsole, which sets
  // KONSOLE_VERSION, shows only what it was first sent.
  bool kittyFrameEdits = true;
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

}  // namespace movirak::quickfli
