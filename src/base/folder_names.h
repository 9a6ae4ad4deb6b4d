#pragma once

#include <optional>
#include <string>
#include <vector>

namespace movirak {

// The names in a folder, "." and ".." included, in the order the system
// gives them; nothing when the folder cannot be read.
std::optional<std::vector<std::string>> folderNames(const std::string& folder);

}  // namespace movirak
