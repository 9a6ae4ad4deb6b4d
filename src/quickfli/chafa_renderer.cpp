#include "quickfli/chafa_renderer.h"

#include <chafa.h>


extern char** environ;

namespace movirak::quickfli {

namespace {

ChafaCanvasMode canvasMode(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::truecolor:
      return CHAFA_CANVAS_MODE_TRUECOLOR;
    case ColourDepth::indexed256:
      return CHAFA_CANVAS_MODE_INDEXED_256;
    case ColourDepth::indexed16:
      return CHAFA_CANVAS_MODE_INDEXED_16;
  }
  return CHAFA_CANVAS_MODE_INDEXED_16;
}

ChafaPixelMode chafaPixelMode(PixelMode mode) {
  switch (mode) {
    case PixelMode::sixels:
      return CHAFA_PIXEL_MODE_SIXELS;
    case PixelMode::kitty:
      return CHAFA_PIXEL_MODE_KITTY;
    case PixelMode::iterm2:
      return CHAFA_PIXEL_MODE_ITERM2;
    case PixelMode::symbols:
      return CHAFA_PIXEL_MODE_SYMBOLS;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

}  // namespace

TerminalAbilities detectAbilities() {
  TerminalAbilities abilities;
  abilities.colours = colourDepthFromEnvironment();
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environ);
  if (info) {
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
      abilities.pixels = PixelMode::kitty;
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) {
      abilities.pixels = PixelMode::iterm2;
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
      abilities.pixels = PixelMode::sixels;
    }
    chafa_term_info_unref(info);
  }
  return abilities;
}

ChafaRenderer::ChafaRenderer(TerminalAbilities abilities)
    : abilities_(abilities),
      termInfo_(chafa_term_db_detect(chafa_term_db_get_default(), environ)),
      painter_(abilities.colours) {}

ChafaRenderer::~ChafaRenderer() {
  if (canvas_) chafa_canvas_unref(canvas_);
  if (termInfo_) chafa_term_info_unref(termInfo_);
}

void ChafaRenderer::place(const CellArea& area, int cellWidthPixels, int cellHeightPixels) {
  area_ = area;
  if (canvas_) chafa_canvas_unref(canvas_);
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, area.columns, area.rows);
  chafa_canvas_config_set_canvas_mode(config, canvasMode(abilities_.colours));
  chafa_canvas_config_set_pixel_mode(config, chafaPixelMode(abilities_.pixels));
  if (cellWidthPixels > 0 && cellHeightPixels > 0) {
    chafa_canvas_config_set_cell_geometry(config, cellWidthPixels, cellHeightPixels);
  }
  // Block symbols only: every one of them is one cell wide in every font.
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
  chafa_canvas_config_set_symbol_map(config, symbols);
  chafa_symbol_map_unref(symbols);
  canvas_ = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
  painter_.place(area.columns, area.rows, area.left, area.top);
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

std::string ChafaRenderer::render(const fli::Picture& picture) {
  drawPixels(picture);
  if (abilities_.pixels != PixelMode::symbols) {
    GString* printed = chafa_canvas_print(canvas_, termInfo_);
    std::string out = "\x1b[" + std::to_string(area_.top) + ';' + std::to_string(area_.left) + 'H';
    out.append(printed->str, printed->len);
    g_string_free(printed, TRUE);
    return out;
  }
  cells_.resize(static_cast<std::size_t>(area_.columns * area_.rows));
  for (int y = 0; y < area_.rows; ++y) {
    for (int x = 0; x < area_.columns; ++x) {
      SymbolCell& cell = cells_[static_cast<std::size_t>(y * area_.columns + x)];
      cell.character = chafa_canvas_get_char_at(canvas_, x, y);
      gint foreground = 0, background = 0;
      if (abilities_.colours == ColourDepth::truecolor) {
        chafa_canvas_get_colors_at(canvas_, x, y, &foreground, &background);
      } else {
        chafa_canvas_get_raw_colors_at(canvas_, x, y, &foreground, &background);
      }
      cell.foreground = foreground;
      cell.background = background;
    }
  }
  return painter_.paint(cells_);
}

}  // namespace movirak::quickfli
