#include "console/colour_depth.h"

#include <cstring>
#include <string_view>

namespace movirak {

ColourDepth colourDepthFrom(const char* colorterm, const char* term, const char* tmux) {
  if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return ColourDepth::truecolor;
  }
  if (tmux && *tmux) return ColourDepth::truecolor;
  // st and mlterm draw 24-bit colour, but set no COLORTERM that says so
  // and answer no question of it. rxvt-unicode 9.30 takes 24-bit colours
  // too, but draws a picture's many in a coarse cube of its own: its 256
  // colours, dithered, come closer.
  const std::string_view name = term ? term : "";
  if (name == "st" || name.starts_with("st-") || name.starts_with("mlterm")) {
    return ColourDepth::truecolor;
  }
  if (term && std::strstr(term, "256color")) return ColourDepth::indexed256;
  return ColourDepth::indexed16;
}

}  // namespace movirak
