/*
 * Turns a command name into the path of a runnable file: the folders are gathered first, then
 * tried in order until one holds it.
 */
#include "base/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/ascii.h"
#include "base/installed_layout.h"
#include "base/own_folder.h"

namespace movirak {

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a program counts; S_ISREG keeps out folders, which
  // can pass X_OK too.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool isAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

}  // namespace

std::optional<std::string> findProgram(std::string_view name, std::string_view pathVariable,
                                       const std::vector<std::string>& laterFolders) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    // Only a full path names a program directly; a relative one would reach into the current directory.
    if (isAbsolute(name) && isExecutableFile(std::string(name))) return std::string(name);
    return std::nullopt;
  }
  std::vector<std::string> folders;
  for (std::size_t start = 0; start <= pathVariable.size();) {
    // The last entry has no colon after it, so npos is cut to the size: "/bin:/usr" ends at 4,
    // then at 9, and start 10 stops the loop.
    const std::size_t end = std::min(pathVariable.find(':', start), pathVariable.size());
    const std::string_view folder = pathVariable.substr(start, end - start);
    // Empty and relative entries mean the current directory: skipped.
    if (isAbsolute(folder)) folders.emplace_back(folder);
    start = end + 1;
  }
  for (const std::string& folder : laterFolders) {
    if (isAbsolute(folder)) folders.push_back(folder);
  }
  const std::string candidates[] = {std::string(name), asciiLower(name)};
  for (const std::string& folder : folders) {
    // Both spellings are tried before the next folder, so for EDIT, /a/edit wins over /b/EDIT when
    // /a comes first.
    for (const std::string& candidate : candidates) {
      const std::string path = folder + "/" + candidate;
      if (isExecutableFile(path)) return path;
    }
  }
  return std::nullopt;
}

std::vector<std::string> ownAndInstalledFolders(std::string_view installedRelative, std::string_view installedOwn) {
  return installedFolders(ownFolder(), installedRelative, installedOwn);
}

}  // namespace movirak
