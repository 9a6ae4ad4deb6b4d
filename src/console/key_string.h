#pragma once

#include <cstdint>
#include <string>

namespace movirak {

// One key as the PC keyboard reports it: empty for no key, one character for
// an ordinary key, or NUL followed by the scan code for an extended key.
using KeyString = std::string;

// PC scan codes of the extended keys the program names.
enum class Scan : std::uint8_t {
  ctrlSpace = 3,  // Ctrl-@ and Ctrl-Space: NUL, whose scan code stands in for it
  shiftTab = 15,
  home = 71,
  up = 72,
  pageUp = 73,
  left = 75,
  right = 77,
  end = 79,
  down = 80,
  pageDown = 81,
  insert = 82,
  del = 83,
};

inline KeyString extendedKey(std::uint8_t scan) {
  return KeyString{'\0', static_cast<char>(scan)};
}
inline KeyString extendedKey(Scan scan) { return extendedKey(static_cast<std::uint8_t>(scan)); }
inline KeyString ordinaryKey(std::uint8_t code) { return KeyString(1, static_cast<char>(code)); }

}  // namespace movirak
