#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/colour_depth.h"
#include "quickfli/block_renderer.h"

namespace movirak::quickfli {

// Draws quadrant cells at a place on the terminal, writing only the cells
// that differ from what it drew before, in as few bytes as it can: a cell
// is drawn with its symbol or the inverse one, whichever needs fewer colour
// changes; a uniform cell as a blank or a full block, setting only the colour
// that shows; cursor moves are the shortest form. Pure: it returns bytes.
class SymbolPainter {
 public:
  // Without glyphs (a character set with no block symbols), every cell is a
  // blank in the colour of most of it.
  explicit SymbolPainter(ColourDepth depth, bool glyphs = true) : depth_(depth), glyphs_(glyphs) {}

  // The picture's size and its top-left cell (1-based); forgets what was shown.
  void place(int columns, int rows, int left, int top);
  // changed, where given, holds for each row the cells that may differ from
  // the last cells painted: the others are not looked at.
  std::string_view paint(const std::vector<BlockCell>& cells,
                         const std::vector<BlockRenderer::CellSpan>* changed = nullptr);
  // The terminal's colours were set by someone else: the next cell sets its own.
  void forgetColours() { pen_ = Pen{}; }

 private:
  struct Pen {
    std::int32_t foreground = -1, background = -1;  // -1: unknown
  };
  char* putColour(char* p, std::int32_t value, bool foreground) const;
  char* putCell(char* p, const BlockCell& cell);

  ColourDepth depth_;
  bool glyphs_;
  int columns_ = 0, rows_ = 0, left_ = 1, top_ = 1;
  std::vector<BlockCell> shown_;
  std::vector<bool> known_;
  bool allKnown_ = false;  // every cell drawn since the place
  std::vector<char> scratch_;
  Pen pen_;
};

}  // namespace movirak::quickfli
