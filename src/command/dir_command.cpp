#include "command/dir_command.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

#include "base/folder_names.h"
#include "dos/dos_name.h"

namespace movirak::command {

namespace {

std::string currentDirectory() {
  std::string buffer(PATH_MAX, '\0');
  if (!getcwd(buffer.data(), buffer.size())) return "/";
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

bool listable(std::string_view name) {
  if (name == "." || name == "..") return true;
  return name.front() != '.' && isDosName(name);
}

}  // namespace

DirListing readDirectory(std::string_view pattern) {
  DirListing listing;
  listing.directory = dosDirectoryName(currentDirectory());
  struct statvfs fs {};
  if (statvfs(".", &fs) == 0) {
    listing.bytesFree = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    listing.serialNumber = static_cast<std::uint32_t>(fs.f_fsid);
  }
  const auto names = folderNames(".");
  if (!names) {
    listing.accessDenied = true;
    return listing;
  }
  for (const std::string& name : *names) {
    if (name.empty() || !listable(name) || !matchesDosPattern(pattern, name)) continue;
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) continue;  // a dangling link shows nothing
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    DirEntry entry;
    entry.name = name;
    entry.directory = S_ISDIR(st.st_mode);
    entry.size = entry.directory ? 0 : static_cast<std::uint64_t>(st.st_size);
    localtime_r(&st.st_mtime, &entry.modified);
    listing.entries.push_back(std::move(entry));
  }
  // "." and ".." first, as a DOS directory holds them; the rest by name.
  const auto rank = [](const DirEntry& e) { return e.name == "." ? 0 : e.name == ".." ? 1 : 2; };
  std::sort(listing.entries.begin(), listing.entries.end(), [&](const DirEntry& a, const DirEntry& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return a.name < b.name;
  });
  return listing;
}

}  // namespace movirak::command
