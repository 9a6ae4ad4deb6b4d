/*
 * Builds the search list from the path's text alone, without asking the file system whether a
 * folder exists.
 */
#include "base/installed_layout.h"

namespace movirak {

std::vector<std::string> installedFolders(std::string_view own, std::string_view installedRelative,
                                          std::string_view installedOwn) {
  if (own.empty()) return {};
  std::vector<std::string> folders = {std::string(own)};
  std::string_view folder = own;
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  while (installedOwn.starts_with('/')) installedOwn.remove_prefix(1);
  // The leading slash makes whole names match: for "bin", "/usr/bin" passes but "/usr/sbin" does
  // not.
  const std::string tail = "/" + std::string(installedOwn);
  if (!installedOwn.empty() && folder.ends_with(tail)) {
    folders.push_back(std::string(folder) + "/" + std::string(installedRelative));
  }
  return folders;
}

}  // namespace movirak
