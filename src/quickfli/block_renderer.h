#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/colour_depth.h"
#include "fli/fli_format.h"
#include "quickfli/terminal_palette.h"

namespace movirak::quickfli {

// One character cell as two colours over its four quadrants. mask has a bit
// for each quadrant in the first colour (1 top left, 2 top right, 4 bottom
// left, 8 bottom right), always with bit 1 set: a uniform cell is mask 15
// with both colours equal. Colours are packed RGB in true colour, palette
// indices otherwise.
struct BlockCell {
  std::uint8_t mask = 15;
  std::int32_t first = 0;
  std::int32_t second = 0;
  friend bool operator==(const BlockCell&, const BlockCell&) = default;
};

// How many quadrants a mask holds: a look-up, where the processor's own
// count is not assumed and a call would be made for it.
inline int quadrantsIn(unsigned mask) {
  constexpr std::uint8_t counts[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
  return counts[mask & 15];
}

// Turns pictures into quadrant cells: each cell's four quadrants are the
// averages of the pixels under them, split into the two colours that
// represent them best. In fewer than true colours, gradients are dithered
// and flat areas and edges get their nearest colours. Pure, and linear in
// the picture's pixels.
class BlockRenderer {
 public:
  // With halves, a cell is split only into its top and bottom half, whose
  // glyph nearly every font has; the quadrants' are rarer.
  explicit BlockRenderer(ColourDepth depth, bool halves = false) : depth_(depth), halves_(halves) {}

  // The cells of a row, [from, to), that may differ from the last render's.
  struct CellSpan {
    int from = 0, to = 0;
    bool empty() const { return from >= to; }
  };

  // The size of the drawing in cells.
  void place(int columns, int rows);
  // Works only where the picture differs from the last one rendered: the
  // quadrants under changed pixels, and the cells they (and, when
  // dithering, their neighbours) belong to.
  const std::vector<BlockCell>& render(const fli::Picture& picture);
  // Per row of cells, those the last render may have changed; outside them
  // every cell is as the render before left it.
  const std::vector<CellSpan>& changedSpans() const { return changedSpans_; }

 private:
  // One quadrant's mean colour, or the sum of several: wider than a colour.
  struct ChannelSums {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const ChannelSums&, const ChannelSums&) = default;
  };
  // False when the size is the one fitted already.
  bool fitTo(int width, int height);
  // The quadrant columns of each quadrant row whose pixels differ from the
  // last picture's (all, after a new size or palette), into quadrantSpans_;
  // the picture is kept for the next comparison.
  void findChanges(const fli::Picture& picture, bool everything);
  // The mean colour of the pixels under each changed quadrant, into quadrants_.
  void averageQuadrants(const fli::Picture& picture);
  // Each cell whose quadrants, or whose neighbours', changed, split anew.
  void updateCells();
  // The dithering threshold of a cell in fewer than true colours, worked
  // out when one of its colours first needs it: most need none.
  class CellThreshold {
   public:
    CellThreshold(const BlockRenderer& renderer, int cx, int cy) : renderer_(renderer), cx_(cx), cy_(cy) {}
    int value() {
      if (!known_) value_ = renderer_.thresholdAt(cx_, cy_);
      known_ = true;
      return value_;
    }

   private:
    const BlockRenderer& renderer_;
    int cx_, cy_;
    bool known_ = false;
    int value_ = -1;
  };
  // The threshold dithers the cell's colours in fewer than true colours,
  // where quadrants of different terminal colours were merged into one.
  BlockCell splitCell(const std::array<ChannelSums, 4>& quadrants, CellThreshold& threshold);
  // -1, the nearest colours, where the cell and its neighbours are flat or an edge.
  int thresholdAt(int cx, int cy) const;
  std::int32_t colourOf(int r, int g, int b, CellThreshold& threshold);

  ColourDepth depth_;
  bool halves_;
  Palette256 palette256_;
  int columns_ = 0, rows_ = 0;
  int width_ = 0, height_ = 0;
  // The source pixels under each quadrant column and row: [start[i], start[i + 1]).
  std::vector<int> columnStart_, columnEnd_, rowStart_, rowEnd_;
  std::vector<std::uint32_t> columnSums_;  // per source column, r g b, for one quadrant row
  std::vector<std::uint64_t> packedSums_;  // the same in lanes, for up to 8192 rows
  std::vector<std::uint32_t> quadrants_;   // per quadrant, averaged r g b
  // The last picture rendered, to find what the next one changes.
  std::vector<std::uint8_t> lastPixels_;
  fli::Palette lastPalette_{};
  fli::PixelFormat lastFormat_ = fli::PixelFormat::indexed;
  std::vector<CellSpan> pixelSpans_;     // per picture row, the pixels changed
  std::vector<CellSpan> quadrantSpans_;  // per quadrant row, the quadrants changed
  std::vector<CellSpan> touchedSpans_;   // per cell row, the cells whose quadrants changed
  std::vector<CellSpan> changedSpans_;
  std::vector<std::array<ChannelSums, 4>> previous_;  // each cell's quadrants last time
  std::vector<bool> changed_;                        // whose quadrants this picture changed
  std::vector<BlockCell> cells_;
};

}  // namespace movirak::quickfli
