#include "quickfli/chafa_renderer.h"

#include <chafa.h>

#include <algorithm>

extern char** environ;

namespace movirak::quickfli {

ChafaRenderer::ChafaRenderer(Protocol protocol)
    : protocol_(protocol), termInfo_(chafa_term_db_detect(chafa_term_db_get_default(), environ)) {
  // A terminal that said it has sixels may not be one chafa knows by name:
  // the sequences it lacks come from chafa's fallback.
  ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
  if (fallback) {
    chafa_term_info_supplement(termInfo_, fallback);
    chafa_term_info_unref(fallback);
  }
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
  chafa_canvas_config_set_pixel_mode(
      config, protocol_ == Protocol::sixel ? CHAFA_PIXEL_MODE_SIXELS : CHAFA_PIXEL_MODE_ITERM2);
  // Cells of unknown size are taken as chafa's own guess, 10 x 20. The
  // image is never more than 4096 pixels a side, however many cells the
  // window has: past that the cells it is sized by shrink.
  const int cellWidth = cellWidthPixels > 0 && cellHeightPixels > 0 ? cellWidthPixels : 10;
  const int cellHeight = cellWidthPixels > 0 && cellHeightPixels > 0 ? cellHeightPixels : 20;
  constexpr double largestSide = 4096;
  const double wide = static_cast<double>(std::max(area.columns, 1)) * cellWidth;
  const double high = static_cast<double>(std::max(area.rows, 1)) * cellHeight;
  const double shrink = std::min({1.0, largestSide / wide, largestSide / high});
  chafa_canvas_config_set_cell_geometry(config, std::max(1, static_cast<int>(cellWidth * shrink)),
                                        std::max(1, static_cast<int>(cellHeight * shrink)));
  canvas_ = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
}

void ChafaRenderer::drawPixels(const fli::Picture& picture) {
  // RGBA rows are always a multiple of four bytes wide, which chafa needs.
  const std::size_t count = std::size_t{picture.width} * picture.height;
  rgba_.resize(count * 4);
  std::uint8_t* out = rgba_.data();
  for (std::size_t i = 0; i < count; ++i) {
    const fli::Rgb rgb = fli::colourAt(picture, i);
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
