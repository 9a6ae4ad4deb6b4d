#pragma once

#include <cstdint>

namespace movirak::quickfli {

// Where a picture stands on the terminal: its size in cells and its
// top-left cell (1-based), centred and as large as fits.
struct CellArea {
  int columns, rows, left, top;
  friend bool operator==(const CellArea&, const CellArea&) = default;
};

// Fits a picture into a terminal of terminalColumns x terminalRows cells,
// each cell twice as tall as it is wide unless cellAspect says otherwise,
// keeping the picture's shape: a
// 320 x 200 picture is shown at 4:3, as on the PC screen it was made for;
// any other size has square pixels. It is never larger than a cell a pixel.
// cellAspect is a cell's height over its width, where the terminal says it.
CellArea fitPicture(int width, int height, int terminalColumns, int terminalRows, double cellAspect = 2.0);

}  // namespace movirak::quickfli
