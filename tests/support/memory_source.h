#pragma once

#include <algorithm>
#include <string_view>

#include "dos/field_reader.h"

namespace movirak::testing {

// A ByteSource over bytes in memory, for reading a file that is a string.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, bytes_.size());
    std::copy_n(bytes_.begin(), n, buffer);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
};

}  // namespace movirak::testing
