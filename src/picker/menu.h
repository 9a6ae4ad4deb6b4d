#pragma once

#include <string_view>

#include "picker/picker.h"

namespace movirak {

// The selection grid and its keys; leaves only through a closing screen or a failure.
[[noreturn]] void runMenu(Picker& picker);

// The names the menu shows and moves over: the first 100 of the sorted list,
// the ones with a place on the screen. The rest are listed but not shown.
int shownCount(const ProgramState& state);

// Brings the selection back into 1..shownCount after a move from previous by
// the last key. With fewer than five names, an Up or Down that would leave
// the list keeps the selection where it was.
void wrapSelection(ProgramState& state, int previous);

}  // namespace movirak
