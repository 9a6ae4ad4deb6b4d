#include "command/dir_listing.h"

#include <cstdio>

#include "base/ascii.h"

namespace movirak::command {

namespace {

constexpr std::string_view lineEnd = "\r\n";

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string rightAligned(std::string_view text, std::size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), ' ');
  out += text;
  return out;
}

std::string dateAndTime(const std::tm& t) {
  const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  char date[16];
  std::snprintf(date, sizeof date, "%02d-%02d-%02d", (t.tm_mon + 1) % 100, t.tm_mday % 100, t.tm_year % 100);
  char time[16];
  std::snprintf(time, sizeof time, "%d:%02d%c", hour12, t.tm_min % 60, t.tm_hour < 12 ? 'a' : 'p');
  return std::string(date) + "  " + rightAligned(time, 6);
}

std::string entryLine(const DirEntry& entry) {
  std::string_view base = entry.name;
  std::string_view extension;
  if (entry.name != "." && entry.name != "..") {
    if (const std::size_t dot = entry.name.find('.'); dot != std::string::npos) {
      base = std::string_view(entry.name).substr(0, dot);
      extension = std::string_view(entry.name).substr(dot + 1);
    }
  }
  const std::string size = entry.directory ? padded(" <DIR>", 10) : rightAligned(std::to_string(entry.size), 10);
  return padded(base, 8) + " " + padded(extension, 3) + size + " " + dateAndTime(entry.modified);
}

}  // namespace

std::string dosDirectoryName(std::string_view path) {
  std::string out = "C:";
  if (path.empty() || path.front() != '/') out += '\\';
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/') {
      out += '\\';
    } else if (u < 0x20 || u > 0x7e || c == ',' || c == '"') {
      out += '_';
    } else {
      out += asciiUpper(c);
    }
  }
  // A trailing separator belongs only to the root, as DOS writes it.
  while (out.size() > 3 && out.back() == '\\') out.pop_back();
  return out;
}

std::string formatDirListing(const DirListing& listing) {
  char serial[16];
  std::snprintf(serial, sizeof serial, "%04X-%04X", (listing.serialNumber >> 16) & 0xffff,
                listing.serialNumber & 0xffff);
  std::string out;
  const auto line = [&out](std::string_view text) {
    out += text;
    out += lineEnd;
  };
  line("");
  line(" Volume in drive C has no label");
  line(std::string(" Volume Serial Number is ") + serial);
  line(" Directory of " + listing.directory);
  line("");
  if (listing.accessDenied) {
    line("Access denied");
    return out;
  }
  if (listing.entries.empty()) {
    line("File not found");
    return out;
  }
  std::uint64_t bytes = 0;
  for (const DirEntry& entry : listing.entries) {
    line(entryLine(entry));
    if (!entry.directory) bytes += entry.size;
  }
  line(rightAligned(std::to_string(listing.entries.size()), 9) + " file(s) " +
       rightAligned(std::to_string(bytes), 10) + " bytes");
  line(rightAligned(std::to_string(listing.bytesFree), 26) + " bytes free");
  return out;
}

}  // namespace movirak::command
