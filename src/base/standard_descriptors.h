#pragma once

namespace movirak {

// Opens /dev/null in place of a closed standard input, output or error, so
// that no descriptor the program opens later is taken for one of them.
void openClosedStandardDescriptors();

}  // namespace movirak
