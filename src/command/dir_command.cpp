#include "command/dir_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <optional>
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

struct FileFacts {
  bool regular = false, directory = false;
  std::uint64_t size = 0;
  std::time_t modified = 0;
};

// What a listing line shows of a file, following a symbolic link as stat
// does; statx is asked for only that, which costs the kernel less, and stat
// stands in where statx is refused.
std::optional<FileFacts> factsOf(const char* name) {
  static bool statxRefused = false;
  if (!statxRefused) {
    struct statx sx {};
    if (statx(AT_FDCWD, name, AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE | STATX_MTIME, &sx) == 0) {
      return FileFacts{S_ISREG(sx.stx_mode), S_ISDIR(sx.stx_mode), sx.stx_size, sx.stx_mtime.tv_sec};
    }
    if (errno != ENOSYS && errno != EPERM) return std::nullopt;
    statxRefused = true;
  }
  struct stat st {};
  if (stat(name, &st) != 0) return std::nullopt;
  return FileFacts{S_ISREG(st.st_mode), S_ISDIR(st.st_mode), static_cast<std::uint64_t>(st.st_size), st.st_mtime};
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
  auto names = folderNames(".");
  if (!names) {
    listing.accessDenied = true;
    return listing;
  }
  listing.entries.reserve(names->size());
  const DosPattern wanted(pattern);
  // Files made together share their second: its local time is worked out once.
  std::time_t lastTime = 0;
  std::tm lastLocal{};
  bool converted = false;
  for (std::string& name : *names) {
    if (name.empty() || !listable(name) || !wanted.matches(name)) continue;
    const auto facts = factsOf(name.c_str());
    if (!facts) continue;  // a dangling link shows nothing
    if (!facts->regular && !facts->directory) continue;
    if (!converted || facts->modified != lastTime) {
      localtime_r(&facts->modified, &lastLocal);
      lastTime = facts->modified;
      converted = true;
    }
    DirEntry entry;
    entry.name = std::move(name);
    entry.directory = facts->directory;
    entry.size = entry.directory ? 0 : facts->size;
    entry.modified = lastLocal;
    listing.entries.push_back(std::move(entry));
  }
  // "." and ".." first, as a DOS directory holds them; the rest by name.
  // Both begin with a dot, which no other listed name does.
  const auto rank = [](const DirEntry& e) { return e.name[0] != '.' ? 2 : e.name.size() == 1 ? 0 : 1; };
  std::sort(listing.entries.begin(), listing.entries.end(), [&](const DirEntry& a, const DirEntry& b) {
    const int ra = rank(a), rb = rank(b);
    return ra != rb ? ra < rb : a.name < b.name;
  });
  return listing;
}

}  // namespace movirak::command
