#pragma once

#include <string>

#include "picker/picker.h"

namespace movirak {

// The whole run: start-up, listing, sorting and menu, until a closing screen.
// A service failure anywhere ends on the no-files screen; then the failure's
// reason is returned, if it has one. On every way out, a "~" of the
// picker's own making is deleted.
std::string runPicker(Picker& picker);

}  // namespace movirak
