// libFuzzer target: the listing's record rules on any record; a name, when
// there is one, is at most 8 bytes from the record's start, no blank at its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "picker/listing_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view record(reinterpret_cast<const char*>(data), size);
  const auto name = movirak::entryName(record);
  if (!name) return 0;
  if (name->size() > 8 || record.substr(0, name->size()) != *name) std::abort();
  if (!name->empty() && name->back() == ' ') std::abort();
  if (record.size() < 38 || record.find('~') != std::string_view::npos) std::abort();
  return 0;
}
