#pragma once

#include <functional>

#include "fli/fli_decoder.h"

namespace movirak::quickfli {

struct PlayOptions {
  bool once = false;
  // Told, after each frame, the offset before which the file is read no more
  // until the animation comes round again.
  std::function<void(std::size_t offset)> framesBehind;
};

// Plays a decoded animation on the terminal until a key is pressed (or one
// pass is over, with once, or a frame is damaged: the decoder's problem),
// then puts the terminal back as it was. The decoder has its first frame ready.
void play(fli::Decoder& decoder, const PlayOptions& options);

}  // namespace movirak::quickfli
