/*
 * Renders a directory listing as DOS-style text and puts paths into DOS form. formatDirListing
 * gathers everything in one string: a header, then either a single message or one line for each
 * entry and the totals. The append helpers keep the columns and leave the line ending to their
 * caller. They pad but never cut, so text that is too long pushes the rest of its line to the
 * right.
 */
#include "command/dir_listing.h"

#include <charconv>
#include <cstdio>

#include "base/ascii.h"

namespace movirak::command {

namespace {

constexpr std::string_view lineEnd = "\r\n";

// Each line is written straight onto the listing, with no string of its
// own: a listing of thousands of names is made without an allocation a name.
void appendPadded(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

void appendRightAligned(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out += text;
}

void appendNumber(std::string& out, std::uint64_t value, std::size_t width) {
  // The largest 64-bit value has 20 digits, so to_chars always has room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  appendRightAligned(out, std::string_view(digits, static_cast<std::size_t>(end - digits)), width);
}

void appendTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

void appendDateAndTime(std::string& out, const std::tm& t) {
  // tm_mon counts from 0, so January is stored as 0 and prints as 01.
  appendTwoDigits(out, (t.tm_mon + 1) % 100);
  out += '-';
  appendTwoDigits(out, t.tm_mday % 100);
  out += '-';
  // tm_year counts from 1900: 2024 is stored as 124 and prints as 24.
  appendTwoDigits(out, t.tm_year % 100);
  out += "  ";
  // Hours 0 and 12 both show as 12: 0:05 prints as "12:05a", 12:05 as "12:05p" and 15:07 as "
  // 3:07p", where the blank keeps the width at six.
  const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  out += hour12 < 10 ? ' ' : static_cast<char>('0' + hour12 / 10);
  out += static_cast<char>('0' + hour12 % 10);
  out += ':';
  appendTwoDigits(out, t.tm_min % 60);
  out += t.tm_hour < 12 ? 'a' : 'p';
}

void appendEntryLine(std::string& out, const DirEntry& entry) {
  std::string_view base = entry.name;
  std::string_view extension;
  // The dot names stay whole, as a split at the first dot would leave them an empty base.
  // "README.TXT" gives "README" and "TXT", and the dot itself is not printed.
  if (entry.name != "." && entry.name != "..") {
    if (const std::size_t dot = entry.name.find('.'); dot != std::string::npos) {
      base = std::string_view(entry.name).substr(0, dot);
      extension = std::string_view(entry.name).substr(dot + 1);
    }
  }
  appendPadded(out, base, 8);
  out += ' ';
  appendPadded(out, extension, 3);
  if (entry.directory) {
    // As wide as the size column in the other branch, so that the dates of folders and files line
    // up.
    appendPadded(out, " <DIR>", 10);
  } else {
    // DOS's column holds nine digits; a larger size widens it by what it
    // needs, so that a blank still parts it from the extension.
    if (entry.size > 999'999'999) out += ' ';
    appendNumber(out, entry.size, 10);
  }
  out += ' ';
  appendDateAndTime(out, entry.modified);
}

}  // namespace

std::string dosDirectoryName(std::string_view path) {
  std::string out = "C:";
  // A path that begins with '/' gets its first backslash from the loop; any other, the empty one
  // included, gets it here, so the result always starts with C:\.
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
  // The high half comes first: 0x1234ABCD prints as 1234-ABCD.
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
  // About 40 bytes a line.
  out.reserve(out.size() + (listing.entries.size() + 2) * 48);
  std::uint64_t bytes = 0;
  for (const DirEntry& entry : listing.entries) {
    appendEntryLine(out, entry);
    out += lineEnd;
    if (!entry.directory) bytes += entry.size;
  }
  // The count takes in folders, "." and ".." too, whereas the byte total leaves folders out.
  appendNumber(out, listing.entries.size(), 9);
  out += " file(s) ";
  appendNumber(out, bytes, 10);
  line(" bytes");
  appendNumber(out, listing.bytesFree, 26);
  line(" bytes free");
  return out;
}

}  // namespace movirak::command
