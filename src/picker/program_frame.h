#pragma once

#include "picker/picker.h"

namespace movirak {

// The whole run: start-up, listing, sorting and menu, until a closing screen.
// A service failure anywhere ends on the no-files screen.
void runPicker(Picker& picker);

}  // namespace movirak
