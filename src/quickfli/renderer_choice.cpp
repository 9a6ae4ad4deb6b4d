/*
 * Turns the pixel mode into a renderer that the caller owns, handing each one only the abilities
 * it uses: colour depth and glyphs for the symbol modes, frame edits for kitty, none for chafa's
 * two.
 */
#include "quickfli/renderer_choice.h"

#include "quickfli/chafa_renderer.h"
#include "quickfli/kitty_renderer.h"
#include "quickfli/symbol_renderer.h"

namespace movirak::quickfli {

std::unique_ptr<PictureRenderer> makeRenderer(TerminalAbilities abilities) {
  switch (abilities.pixels) {
    case PixelMode::symbols:
    case PixelMode::halves:
      return std::make_unique<SymbolRenderer>(abilities.colours, abilities.pixels == PixelMode::halves,
                                              abilities.blockGlyphs);
    case PixelMode::kitty:
      return std::make_unique<KittyRenderer>(abilities.kittyFrameEdits);
    case PixelMode::sixels:
      return std::make_unique<ChafaRenderer>(ChafaRenderer::Protocol::sixel);
    case PixelMode::iterm2:
      return std::make_unique<ChafaRenderer>(ChafaRenderer::Protocol::iterm2);
  }
  // Every named mode returns above, so only a value outside the enumeration gets here.
  return nullptr;
}

}  // namespace movirak::quickfli
