#pragma once

#include <string_view>

#include "picker/picker.h"

namespace movirak {

// Byte by byte by unsigned code, case-sensitive; a proper prefix is less.
bool nameLess(std::string_view a, std::string_view b);

// Puts slots 1..count of the FileList in ascending order by nameLess, by
// exchanging every pair that is out of order. Names are as a listing gives
// them: at most eight bytes, none of them NUL.
void sortFileList(Picker& picker);

}  // namespace movirak
