#pragma once

#include <functional>

#include "fli/fli_decoder.h"
#include "quickfli/terminal_abilities.h"

namespace movirak::quickfli {

struct PlayOptions {
  // Passes to play; 0 for ever.
  int loops = 0;
  // Faster above 1, slower below; more than 0.
  double speed = 1.0;
  // A line below the picture with the frame, the frame count and the rate.
  bool status = false;
  // How to draw, where the user says so.
  PictureChoice picture;
  // Told, after each frame, the offset before which the file is read no more
  // until the animation comes round again.
  std::function<void(std::size_t offset)> framesBehind;
};

// Plays a decoded animation on the terminal until a key other than Space
// (pause and go on) or "." (a frame at a time) is pressed, the passes asked
// for are over or a frame is damaged (the decoder's problem), then puts the
// terminal back as it was. The decoder has its first frame ready.
void play(fli::Decoder& decoder, const PlayOptions& options);

}  // namespace movirak::quickfli
