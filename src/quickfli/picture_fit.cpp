#include "quickfli/picture_fit.h"

#include <algorithm>
#include <cmath>

namespace movirak::quickfli {

CellArea fitPicture(int width, int height, int terminalColumns, int terminalRows) {
  const double aspect = (width == 320 && height == 200) ? 4.0 / 3.0 : static_cast<double>(width) / height;
  const int maxColumns = std::max(terminalColumns, 1);
  const int maxRows = std::max(terminalRows, 1);
  int columns = maxColumns;
  int rows = static_cast<int>(std::lround(columns / (2.0 * aspect)));
  if (rows > maxRows) {
    rows = maxRows;
    columns = static_cast<int>(std::lround(2.0 * aspect * rows));
  }
  columns = std::clamp(columns, 1, maxColumns);
  rows = std::clamp(rows, 1, maxRows);
  return {columns, rows, 1 + (maxColumns - columns) / 2, 1 + (maxRows - rows) / 2};
}

}  // namespace movirak::quickfli
