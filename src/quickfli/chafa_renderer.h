#pragma once

#include <string>
#include <vector>

#include "fli/fli_format.h"
#include "quickfli/picture_fit.h"
#include "quickfli/symbol_painter.h"

typedef struct ChafaCanvas ChafaCanvas;
typedef struct ChafaTermInfo ChafaTermInfo;

namespace movirak::quickfli {

enum class PixelMode { symbols, sixels, kitty, iterm2 };

// What the terminal can show, from its environment as chafa reads it.
struct TerminalAbilities {
  PixelMode pixels = PixelMode::symbols;
  ColourDepth colours = ColourDepth::indexed16;
};
TerminalAbilities detectAbilities();

// Turns pictures into what a terminal shows through libchafa: symbol cells
// to paint through a SymbolPainter, or a graphics protocol's bytes.
class ChafaRenderer {
 public:
  explicit ChafaRenderer(TerminalAbilities abilities);
  ~ChafaRenderer();
  ChafaRenderer(const ChafaRenderer&) = delete;
  ChafaRenderer& operator=(const ChafaRenderer&) = delete;

  // A new place and size; the next picture is drawn in full.
  void place(const CellArea& area, int cellWidthPixels, int cellHeightPixels);
  // The picture as bytes for the terminal, for the area placed.
  std::string render(const fli::Picture& picture);

 private:
  void drawPixels(const fli::Picture& picture);

  TerminalAbilities abilities_;
  ChafaTermInfo* termInfo_ = nullptr;
  ChafaCanvas* canvas_ = nullptr;
  CellArea area_{1, 1, 1, 1};
  SymbolPainter painter_;
  std::vector<std::uint8_t> rgba_;
  std::vector<SymbolCell> cells_;
};

}  // namespace movirak::quickfli
