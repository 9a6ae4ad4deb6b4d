#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace movirak::fli {

// Little-endian integers in byte vectors, as FLI files store them. Callers
// keep at within the bytes; ByteReader is the checked reader for files.
inline void putU16(std::vector<std::uint8_t>& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xff));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
}
inline void putU32(std::vector<std::uint8_t>& out, std::size_t value) {
  putU16(out, value & 0xffff);
  putU16(out, (value >> 16) & 0xffff);
}
inline void setU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xff);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xff);
}
inline void setU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xff);
}
inline std::uint16_t getU16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
inline std::uint32_t getU32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(getU16(bytes, at) | (std::uint32_t{getU16(bytes, at + 2)} << 16));
}

}  // namespace movirak::fli
