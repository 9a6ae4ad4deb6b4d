#pragma once

#include <cstring>
#include <string>

#include "base/ascii.h"

namespace movirak {

// The system's words for an errno value, begun in lower case as this
// program's own reasons are: "permission denied".
inline std::string errorText(int error) {
  std::string text = std::strerror(error);
  if (!text.empty()) text.front() = asciiLower(text.front());
  return text;
}

}  // namespace movirak
