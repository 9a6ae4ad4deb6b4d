#pragma once

#include "picker/picker.h"

namespace movirak {

// The selection grid and its keys; leaves only through a closing screen.
void runMenu(Picker& picker);

}  // namespace movirak
