#pragma once

#include <memory>

#include "quickfli/picture_renderer.h"
#include "quickfli/terminal_abilities.h"

namespace movirak::quickfli {

// The renderer for what the terminal can show: block symbols or kitty's
// protocol of our own, or chafa for sixel and iTerm2.
std::unique_ptr<PictureRenderer> makeRenderer(TerminalAbilities abilities);

}  // namespace movirak::quickfli
