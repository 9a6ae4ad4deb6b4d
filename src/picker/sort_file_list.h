#pragma once

#include <string_view>

#include "picker/picker.h"

namespace movirak {

// Puts slots 1..count of the FileList in ascending order, byte by byte by
// unsigned code (case-sensitive, a proper prefix first), by exchanging
// every pair that is out of order. Names are as a listing gives
// them: at most eight bytes, none of them NUL.
void sortFileList(Picker& picker);

}  // namespace movirak
