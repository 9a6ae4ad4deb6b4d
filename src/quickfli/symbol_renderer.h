/*
 * Chains a block renderer, which turns a picture into cells, to a painter, which returns the bytes
 * for the cells that changed; place sizes both alike and comes before render.
 */
#pragma once

#include "quickfli/block_renderer.h"
#include "quickfli/picture_renderer.h"
#include "quickfli/symbol_painter.h"

namespace movirak::quickfli {

// Pictures as quadrant or half block symbols in text cells, drawn as a diff.
class SymbolRenderer final : public PictureRenderer {
 public:
  explicit SymbolRenderer(ColourDepth depth, bool halves = false, bool glyphs = true)
      : blocks_(depth, halves), painter_(depth, glyphs) {}

  void place(const CellArea& area, int, int) override {
    blocks_.place(area.columns, area.rows);
    painter_.place(area.columns, area.rows, area.left, area.top);
  }
  std::string_view render(const fli::Picture& picture) override {
    const std::vector<BlockCell>& cells = blocks_.render(picture);
    // The painter ignores the spans until all cells are drawn once after place. The view points
    // into its buffer, which the next render overwrites.
    return painter_.paint(cells, &blocks_.changedSpans());
  }
  void forgetColours() override { painter_.forgetColours(); }

 private:
  BlockRenderer blocks_;
  SymbolPainter painter_;
};

}  // namespace movirak::quickfli
