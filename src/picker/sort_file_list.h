#pragma once

#include "picker/picker.h"

namespace movirak {

// Puts slots 1..count of the FileList in ascending order.
void sortFileList(Picker& picker);

}  // namespace movirak
