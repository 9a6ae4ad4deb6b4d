#pragma once

#include "console/colour_depth.h"
#include "console/output_charset.h"

namespace movirak {

// What the environment says of the terminal, read here so that the pure
// library below reads none of it.

// COLORTERM, TERM and TMUX (colourDepthFrom).
ColourDepth colourDepthFromEnvironment();
// LC_ALL, LC_CTYPE and LANG; where their names do not say, the locale's
// own character set, loaded and then put back.
OutputCharset outputCharsetFromLocale();
// TMUX, STY and TERM (withinMultiplexerFrom).
bool withinMultiplexerFromEnvironment();
bool withinGnuScreenFromEnvironment();

}  // namespace movirak
