#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/colour_depth.h"

namespace movirak::quickfli {

// One character cell of a picture drawn with symbols: a character and its
// colours, packed RGB for true colour or a palette index otherwise.
struct SymbolCell {
  char32_t character = U' ';
  std::int32_t foreground = 0;
  std::int32_t background = 0;
  friend bool operator==(const SymbolCell&, const SymbolCell&) = default;
};

// Draws symbol pictures at a place on the terminal, writing only the cells
// that differ from what it drew before. Pure: it returns bytes.
class SymbolPainter {
 public:
  explicit SymbolPainter(ColourDepth depth) : depth_(depth) {}

  // The picture's size and its top-left cell (1-based); forgets what was shown.
  void place(int columns, int rows, int left, int top);
  std::string paint(const std::vector<SymbolCell>& cells);

 private:
  void appendColours(std::string& out, const SymbolCell& cell);

  ColourDepth depth_;
  int columns_ = 0, rows_ = 0, left_ = 1, top_ = 1;
  std::vector<SymbolCell> shown_;
  std::vector<bool> known_;
  bool penKnown_ = false;
  std::int32_t penForeground_ = 0, penBackground_ = 0;
};

}  // namespace movirak::quickfli
