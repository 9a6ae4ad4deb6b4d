/*
 * Resolves the /proc/self/exe link through the non-throwing overload and keeps the parent of its
 * target.
 */
#include "base/own_folder.h"

#include <filesystem>

namespace movirak {

std::string ownFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !self.is_absolute()) return {};
  return self.parent_path().string();
}

}  // namespace movirak
