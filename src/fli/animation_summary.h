#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "fli/fli_decoder.h"

namespace movirak::fli {

// What a file holds, found by decoding it to its end: a frame count can be
// believed only once every frame has been read.
struct AnimationSummary {
  Header header;
  int frames = 0;   // what a pass shows
  int decoded = 0;  // of those, how many decode
  FrameTime pass{};
  std::string problem;  // empty for a whole file
};

// Decodes every frame once; behind is told the offset before which the file
// is no longer read, so that a large file need not stay in memory.
AnimationSummary summarise(Decoder& decoder, const std::function<void(std::size_t)>& behind);

// One line: the kind, the size, the frames, the speed and a pass's length,
// and the shape it is shown at where that is not its pixels'.
std::string describe(const AnimationSummary& summary);

}  // namespace movirak::fli
