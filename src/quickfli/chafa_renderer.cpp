#include "quickfli/chafa_renderer.h"

#include <chafa.h>

#include "console/output_charset.h"
#include "quickfli/kitty_renderer.h"
#include "quickfli/symbol_renderer.h"


extern char** environ;

namespace movirak::quickfli {

namespace {

ChafaPixelMode chafaPixelMode(PixelMode mode) {
  switch (mode) {
    case PixelMode::sixels:
      return CHAFA_PIXEL_MODE_SIXELS;
    case PixelMode::kitty:
      return CHAFA_PIXEL_MODE_KITTY;
    case PixelMode::iterm2:
      return CHAFA_PIXEL_MODE_ITERM2;
    case PixelMode::symbols:
    case PixelMode::halves:
      return CHAFA_PIXEL_MODE_SYMBOLS;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

}  // namespace

TerminalAbilities detectAbilities(const TerminalAnswers& answers) {
  TerminalAbilities abilities;
  abilities.colours = answers.directColour ? ColourDepth::truecolor : colourDepthFromEnvironment();
  // What the environment suggests, as chafa reads it.
  PixelMode guessed = PixelMode::symbols;
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environ);
  if (info) {
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
      guessed = PixelMode::kitty;
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) {
      guessed = PixelMode::iterm2;
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
      guessed = PixelMode::sixels;
    }
    chafa_term_info_unref(info);
  }
  if (!answers.answered) {
    abilities.pixels = answers.kittyGraphics ? PixelMode::kitty : answers.sixel ? PixelMode::sixels : guessed;
    return abilities;
  }
  // A terminal that answered is believed over its name; iTerm2's images
  // have no question of their own.
  if (answers.kittyGraphics) {
    abilities.pixels = PixelMode::kitty;
  } else if (guessed == PixelMode::iterm2) {
    abilities.pixels = PixelMode::iterm2;
  } else if (answers.sixel) {
    abilities.pixels = PixelMode::sixels;
  }
  return abilities;
}

std::optional<PixelMode> pixelModeNamed(std::string_view name) {
  if (name == "quarter" || name == "q") return PixelMode::symbols;
  if (name == "half" || name == "h") return PixelMode::halves;
  if (name == "sixel" || name == "s") return PixelMode::sixels;
  if (name == "kitty" || name == "k") return PixelMode::kitty;
  if (name == "iterm2" || name == "i") return PixelMode::iterm2;
  return std::nullopt;
}

std::optional<ColourDepth> colourDepthNamed(std::string_view name) {
  if (name == "16") return ColourDepth::indexed16;
  if (name == "256") return ColourDepth::indexed256;
  if (name == "24bit") return ColourDepth::truecolor;
  return std::nullopt;
}

TerminalAbilities chosenAbilities(const TerminalAnswers& answers, const PictureChoice& choice) {
  TerminalAbilities abilities = detectAbilities(answers);
  abilities.blockGlyphs = outputCharsetFromLocale() == OutputCharset::utf8;
  if (choice.pixels) abilities.pixels = *choice.pixels;
  if (choice.colours) abilities.colours = *choice.colours;
  return abilities;
}

ChafaRenderer::ChafaRenderer(TerminalAbilities abilities)
    : abilities_(abilities), termInfo_(chafa_term_db_detect(chafa_term_db_get_default(), environ)) {
  // A terminal that said it has sixels may not be one chafa knows by name:
  // the sequences it lacks come from chafa's fallback.
  ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
  if (fallback) {
    chafa_term_info_supplement(termInfo_, fallback);
    chafa_term_info_unref(fallback);
  }
}

std::unique_ptr<PictureRenderer> makeRenderer(TerminalAbilities abilities) {
  if (abilities.pixels == PixelMode::symbols || abilities.pixels == PixelMode::halves) {
    return std::make_unique<SymbolRenderer>(abilities.colours, abilities.pixels == PixelMode::halves,
                                            abilities.blockGlyphs);
  }
  if (abilities.pixels == PixelMode::kitty) return std::make_unique<KittyRenderer>();
  return std::make_unique<ChafaRenderer>(abilities);
}

ChafaRenderer::~ChafaRenderer() {
  if (canvas_) chafa_canvas_unref(canvas_);
  if (termInfo_) chafa_term_info_unref(termInfo_);
}

void ChafaRenderer::place(const CellArea& area, int cellWidthPixels, int cellHeightPixels) {
  area_ = area;
  if (canvas_) chafa_canvas_unref(canvas_);
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, area.columns, area.rows);
  // Sixel and iTerm2 pictures have palettes of their own: the text colours
  // the terminal has are no limit for them.
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_pixel_mode(config, chafaPixelMode(abilities_.pixels));
  if (cellWidthPixels > 0 && cellHeightPixels > 0) {
    chafa_canvas_config_set_cell_geometry(config, cellWidthPixels, cellHeightPixels);
  }
  canvas_ = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
}

void ChafaRenderer::drawPixels(const fli::Picture& picture) {
  // RGBA rows are always a multiple of four bytes wide, which chafa needs.
  rgba_.resize(picture.pixels.size() * 4);
  std::uint8_t* out = rgba_.data();
  for (const std::uint8_t index : picture.pixels) {
    const fli::Rgb rgb = picture.palette[index];
    *out++ = rgb.r;
    *out++ = rgb.g;
    *out++ = rgb.b;
    *out++ = 0xff;
  }
  chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(), picture.width, picture.height,
                               picture.width * 4);
}

std::string_view ChafaRenderer::render(const fli::Picture& picture) {
  drawPixels(picture);
  GString* printed = chafa_canvas_print(canvas_, termInfo_);
  out_ = "\x1b[" + std::to_string(area_.top) + ';' + std::to_string(area_.left) + 'H';
  out_.append(printed->str, printed->len);
  g_string_free(printed, TRUE);
  return out_;
}

}  // namespace movirak::quickfli
