#pragma once

#include "picker/program_state.h"

namespace movirak {

// Places positions 1..100 five to a row at the print zones 1, 15, 29, 43 and
// 57, from row 3 down to row 22.
void fillGridLayout(GridLayout& grid);

}  // namespace movirak
