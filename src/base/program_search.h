#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace movirak {

// The program a name means: a name with a slash only as an absolute path;
// else each absolute folder of pathVariable, then each of laterFolders,
// trying the name as given and then in lower case. Never the current
// directory, so that a file dropped among the animations cannot run.
std::optional<std::string> findProgram(std::string_view name, std::string_view pathVariable,
                                       const std::vector<std::string>& laterFolders);

// The program's own folder and, where it stands in its installed place
// (its folder ends with installedOwn), where the installed layout keeps
// the other programs: the folders a program searches after PATH.
std::vector<std::string> ownAndInstalledFolders(std::string_view installedRelative, std::string_view installedOwn);

}  // namespace movirak
