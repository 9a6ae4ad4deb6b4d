#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace movirak {

// The base name a directory listing record describes, or nothing when the
// record is a heading, a total, a sub-directory or otherwise no animation.
std::optional<std::string> entryName(std::string_view record);

}  // namespace movirak
