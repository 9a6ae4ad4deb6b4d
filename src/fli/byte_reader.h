#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "fli/little_endian.h"

namespace movirak::fli {

// What is wrong with a damaged file, as one line for the user.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Little-endian reads that never pass the end of their bytes.
class ByteReader {
 public:
  ByteReader(std::span<const std::uint8_t> bytes, const char* what) : bytes_(bytes), what_(what) {}

  std::uint8_t u8() {
    need(1);
    return bytes_[position_++];
  }
  std::int8_t s8() { return static_cast<std::int8_t>(u8()); }
  std::uint16_t u16() {
    need(2);
    const std::uint16_t value = getU16(bytes_, position_);
    position_ += 2;
    return value;
  }
  std::span<const std::uint8_t> take(std::size_t count) {
    need(count);
    const auto part = bytes_.subspan(position_, count);
    position_ += count;
    return part;
  }
  std::size_t left() const { return bytes_.size() - position_; }

 private:
  void need(std::size_t count) const {
    if (count > left()) throw DecodeError(std::string(what_) + " chunk runs past its end");
  }

  std::span<const std::uint8_t> bytes_;
  const char* what_;
  std::size_t position_ = 0;
};


}  // namespace movirak::fli
