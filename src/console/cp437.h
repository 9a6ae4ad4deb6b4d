#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace movirak {

// The UTF-8 text of a code page 437 glyph; control codes 0-31 and 127 map to
// the PC's pictures (smileys, arrows, house), never to control characters.
std::string_view cp437Glyph(std::uint8_t code);

// The Unicode character a code page 437 glyph is.
char32_t cp437Unicode(std::uint8_t code);

// The UTF-8 bytes of a Unicode character.
std::string encodeUtf8(char32_t character);

// The code page 437 byte that shows this Unicode character, if there is one.
std::optional<std::uint8_t> cp437FromUnicode(char32_t character);

}  // namespace movirak
