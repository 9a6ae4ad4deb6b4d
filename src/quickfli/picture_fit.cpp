#include "quickfli/picture_fit.h"

#include <algorithm>
#include <cmath>

namespace movirak::quickfli {

CellArea fitPicture(int width, int height, double shape, int terminalColumns, int terminalRows, double cellAspect) {
  const double aspect = shape > 0 ? shape : 1.0;
  // A cell a pixel is the largest size worth drawing, however large the
  // window: beyond it the work would grow with the window, not the picture.
  const int maxColumns = std::clamp(terminalColumns, 1, std::max(width, 1));
  const int maxRows = std::clamp(terminalRows, 1, std::max(height, 1));
  int columns = maxColumns;
  if (!(cellAspect > 0.25 && cellAspect < 8)) cellAspect = 2.0;  // no cell is shaped like that
  int rows = static_cast<int>(std::lround(columns / (cellAspect * aspect)));
  if (rows > maxRows) {
    rows = maxRows;
    columns = static_cast<int>(std::lround(cellAspect * aspect * rows));
  }
  columns = std::clamp(columns, 1, maxColumns);
  rows = std::clamp(rows, 1, maxRows);
  return {columns, rows, 1 + (std::max(terminalColumns, 1) - columns) / 2, 1 + (std::max(terminalRows, 1) - rows) / 2};
}

}  // namespace movirak::quickfli
