#pragma once

#include <string_view>

#include "picker/picker.h"

namespace movirak {

// The selection grid and its keys; leaves only through a closing screen or a failure.
[[noreturn]] void runMenu(Picker& picker);

// Brings the selection back into 1..count after a move from previous by the
// last key. With fewer than five names, an Up or Down that would leave the
// list keeps the selection where it was.
void wrapSelection(ProgramState& state, int previous);

}  // namespace movirak
