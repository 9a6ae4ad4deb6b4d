#pragma once

namespace movirak {

enum class ColourDepth { truecolor, indexed256, indexed16 };

// The colours a terminal advertises: 24-bit when COLORTERM says truecolor or
// 24bit, or within tmux (TMUX set), which passes them on or turns them into
// the outer terminal's best itself, or in st (TERM st or st-*); 256 when TERM names a 256-colour
// terminal; else the 16 ANSI colours.
ColourDepth colourDepthFrom(const char* colorterm, const char* term, const char* tmux = nullptr);

}  // namespace movirak
