/*
 * Screens one line of a directory listing by its text and length, then takes the name from its
 * first eight columns.
 */
#include "picker/listing_record.h"

namespace movirak {

namespace {

constexpr std::size_t shortestEntry = 38;
constexpr std::size_t nameWidth = 8;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

std::optional<std::string> entryName(std::string_view record) {
  // Every test is made; any one of them skips the record.
  const bool directory = contains(record, "<DIR>");
  const bool freeSpace = contains(record, "bytes free");
  // The mark counts anywhere in the record, so a shortened name such as LONGNA~1 is skipped too.
  const bool scratch = contains(record, "~");
  const bool tooShort = record.size() < shortestEntry;
  if (directory || freeSpace || scratch || tooShort) return std::nullopt;
  std::string name(record.substr(0, nameWidth));
  // For eight blanks the search gives npos, and npos + 1 wraps to 0, so the name comes out empty.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace movirak
