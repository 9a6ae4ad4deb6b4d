#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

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
    const auto value = static_cast<std::uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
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

inline std::uint16_t readU16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t readU32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

}  // namespace movirak::fli
