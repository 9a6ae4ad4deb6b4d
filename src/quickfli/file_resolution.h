#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace movirak::quickfli {

// Which of the names in a folder the requested one means: the exact name;
// else the same base name with its extension in any case; else the one
// name that equals it ignoring case. Nothing when none, or several, fit.
std::optional<std::string> resolveName(std::string_view requested, const std::vector<std::string>& names);

// The same, on the folder that holds the requested path.
std::optional<std::string> resolveFile(const std::string& requested);

}  // namespace movirak::quickfli
