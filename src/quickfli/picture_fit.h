#pragma once

#include <cstdint>

namespace movirak::quickfli {

// Where a picture stands on the terminal: its size in cells and its
// top-left cell (1-based), centred and as large as fits.
struct CellArea {
  int columns, rows, left, top;
  friend bool operator==(const CellArea&, const CellArea&) = default;
};

// Fits a picture of width x height pixels, shown shape wide for 1 tall,
// into a terminal of terminalColumns x terminalRows cells, each cell twice
// as tall as it is wide unless cellAspect (its height over its width, where
// the terminal says it) says otherwise. It is never larger than a cell a pixel.
CellArea fitPicture(int width, int height, double shape, int terminalColumns, int terminalRows,
                    double cellAspect = 2.0);

}  // namespace movirak::quickfli
