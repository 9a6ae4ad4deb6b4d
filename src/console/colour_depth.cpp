#include "console/colour_depth.h"

#include <cstdlib>
#include <cstring>

namespace movirak {

ColourDepth colourDepthFrom(const char* colorterm, const char* term, const char* tmux) {
  if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return ColourDepth::truecolor;
  }
  if (tmux && *tmux) return ColourDepth::truecolor;
  if (term && std::strstr(term, "256color")) return ColourDepth::indexed256;
  return ColourDepth::indexed16;
}

}  // namespace movirak
