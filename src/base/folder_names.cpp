/*
 * Reads a whole directory stream into a vector; the unique_ptr closes it on every way out, an
 * exception included.
 */
#include "base/folder_names.h"

#include <dirent.h>

#include <memory>

namespace movirak {

std::optional<std::vector<std::string>> folderNames(const std::string& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir.get())) names.emplace_back(entry->d_name);
  return names;
}

}  // namespace movirak
