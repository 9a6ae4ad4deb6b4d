#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/key_string.h"

namespace movirak {

// Which PC key each terminal sequence is: the table the key decoder folds
// every terminal's forms through, once it has found where a sequence ends.

// The PC's scan code for Alt with the key that sends c, if it has one.
std::optional<std::uint8_t> altScanOf(unsigned char c);
// A CSI sequence's key (xterm's, rxvt's, the Linux console's, the kitty
// keyboard protocol's), from what stands between "CSI" and its final byte;
// alt when an Esc came before it.
std::optional<KeyString> decodeCsi(std::string_view parameters, char final, bool alt);
// The Linux console's F1-F5, CSI [ A to CSI [ E, by the letter.
std::optional<KeyString> linuxConsoleKey(char letter, bool alt);
// An SS3 sequence's key: arrows, Home, End, F1-F4, the keypad.
std::optional<KeyString> decodeSs3(std::string_view parameters, char final, bool alt);

}  // namespace movirak
