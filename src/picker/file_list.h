#pragma once

#include "picker/picker.h"

namespace movirak {

// Fills the FileList from a directory listing of the animations.
void buildFileList(Picker& picker);

}  // namespace movirak
