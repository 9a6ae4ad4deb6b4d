// libFuzzer target: any bytes read field by field to the end, as the picker
// reads its listing; every field within the string limit, and always progress.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dos/field_reader.h"
#include "dos/service_failure.h"
#include "support/memory_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace movirak;
  testing::MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
  FieldReader reader(source);
  try {
    // Every field but the last consumes at least one byte.
    for (std::size_t fields = 0; !reader.atEnd(); ++fields) {
      if (fields > size) std::abort();
      if (reader.readField().size() > FieldReader::longestField) std::abort();
    }
  } catch (const ServiceFailure& failure) {
    if (failure.code() != FailureCode::inputPastEnd) std::abort();
  }
  return 0;
}
