#pragma once

namespace movirak {

enum class ColourDepth { truecolor, indexed256, indexed16 };

// The colours a terminal advertises: 24-bit when COLORTERM says truecolor or
// 24bit, 256 when TERM names a 256-colour terminal, else the 16 ANSI colours.
ColourDepth colourDepthFrom(const char* colorterm, const char* term);
ColourDepth colourDepthFromEnvironment();

}  // namespace movirak
