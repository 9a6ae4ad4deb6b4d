#include "picker/menu.h"

namespace movirak {

void runMenu(Picker&) {}

}  // namespace movirak
