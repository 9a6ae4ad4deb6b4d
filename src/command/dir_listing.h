#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace movirak::command {

struct DirEntry {
  std::string name;  // as on disk, an 8.3 name, or "." or ".."
  bool directory = false;
  std::uint64_t size = 0;
  std::tm modified{};  // local time
};

struct DirListing {
  std::uint32_t serialNumber = 0;
  std::string directory;  // in DOS form, e.g. C:\ANIMS
  std::vector<DirEntry> entries;
  std::uint64_t bytesFree = 0;
  bool accessDenied = false;  // the folder could not be read
};

// The DOS 5 listing, every line ended by CR LF; "Access denied" in place of
// the entries when the folder could not be read.
std::string formatDirListing(const DirListing& listing);

// A POSIX path in DOS form ("/home/x" is "C:\HOME\X"), every character that
// could split a listing record (not printable ASCII, comma, quote) made '_'.
std::string dosDirectoryName(std::string_view path);

}  // namespace movirak::command
