// The pictures chafa draws: a sixel image never wider or taller than 4096
// pixels, which terminals refuse or run out of memory on, however large
// the window and its cells.
#include "quickfli/chafa_renderer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace movirak::quickfli {
namespace {

// The width and height a sixel image's raster attributes give.
std::pair<int, int> sixelSize(std::string_view bytes) {
  static const std::regex raster("\"1;1;([0-9]+);([0-9]+)");
  std::match_results<std::string_view::const_iterator> found;
  if (!std::regex_search(bytes.begin(), bytes.end(), found, raster)) return {0, 0};
  return {std::stoi(found[1]), std::stoi(found[2])};
}

TEST(ChafaRenderer, ASixelImageIsNeverMoreThan4096PixelsASide) {
  fli::Picture picture;
  picture.width = 64;
  picture.height = 40;
  picture.pixels.assign(64 * 40, 1);
  picture.palette[1] = {200, 100, 50};
  const struct {
    CellArea area;
    int cellWidth, cellHeight;
    int widest, tallest;
  } cases[] = {
      {{40, 20, 1, 1}, 10, 20, 400, 400},         // a window's worth: as its cells give
      {{400, 200, 1, 1}, 20, 40, 4096, 4096},     // 8000 x 8000 pixels asked for
      {{1000, 10, 1, 1}, 0, 0, 4096, 4096},       // cells of unknown size, a very wide window
  };
  for (const auto& c : cases) {
    ChafaRenderer renderer(ChafaRenderer::Protocol::sixel);
    renderer.place(c.area, c.cellWidth, c.cellHeight);
    const auto [width, height] = sixelSize(renderer.render(picture));
    EXPECT_GT(width, 0) << c.area.columns << " x " << c.area.rows;
    EXPECT_LE(width, c.widest) << c.area.columns << " x " << c.area.rows;
    EXPECT_LE(height, c.tallest) << c.area.columns << " x " << c.area.rows;
  }
}

}  // namespace
}  // namespace movirak::quickfli
