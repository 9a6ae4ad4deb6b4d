#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace movirak {

// The folders a program searches for the others after PATH: its own, and,
// only where it stands in its installed place (its folder ends with
// installedOwn, "bin" or "libexec/movirak"), the other installed folder,
// relative to its own. A copy elsewhere reaches nothing outside its folder.
std::vector<std::string> installedFolders(std::string_view own, std::string_view installedRelative,
                                          std::string_view installedOwn);

}  // namespace movirak
