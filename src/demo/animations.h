#pragma once

#include <vector>

#include "fli/fli_format.h"

namespace movirak::demo {

// Procedural animations of our own, each a list of frames of one size.
std::vector<fli::Picture> colourCycle();    // a swirl whose palette turns
std::vector<fli::Picture> bouncingBall();   // a ball bouncing over a checkerboard
std::vector<fli::Picture> starfield();      // stars flying out of the centre
std::vector<fli::Picture> plasma();         // a moving plasma

}  // namespace movirak::demo
