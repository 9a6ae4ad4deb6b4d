/*
 * Fills the menu's position tables in one pass; column 57 steps to 71 and wraps as every fifth
 * position starts a new row.
 */
#include "picker/grid_layout.h"

namespace movirak {

void fillGridLayout(GridLayout& grid) {
  int column = 1;
  int row = 3;
  for (int position = 1; position <= gridPlaces; ++position) {
    grid.column[position] = column;
    grid.row[position] = row;
    column += 14;
    if (column > 60) column = 1;
    if (position % 5 == 0) ++row;
  }
}

}  // namespace movirak
