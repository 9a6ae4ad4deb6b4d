#pragma once

#include "fli/fli_decoder.h"

namespace movirak::quickfli {

struct PlayOptions {
  bool once = false;
};

// Plays a decoded animation on the terminal until a key is pressed (or one
// pass is over, with once), then puts the terminal back as it was. The
// decoder has its first frame ready or says why not.
void play(fli::Decoder& decoder, const PlayOptions& options);

}  // namespace movirak::quickfli
