#pragma once

#include <string>

namespace movirak {

// The absolute folder of the running executable; empty when the system does not say.
std::string ownFolder();

}  // namespace movirak
