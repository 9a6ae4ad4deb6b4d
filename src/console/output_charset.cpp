#include "console/output_charset.h"

#include <string>

#include "base/ascii.h"
#include "console/cp437.h"

namespace movirak {

namespace {

// The DEC special graphics letter for each line and corner of code page
// 437; double lines become single ones, which is all that set has.
char decLineOf(std::uint8_t code) {
  switch (code) {
    case 0xC4: case 0xCD: return 'q';                          // horizontal
    case 0xB3: case 0xBA: return 'x';                          // vertical
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';    // top left
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return 'k';    // top right
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return 'm';    // bottom left
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return 'j';    // bottom right
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';    // tee right
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';    // tee left
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';    // tee down
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';    // tee up
    case 0xC5: case 0xCE: case 0xD8: case 0xD7: return 'n';    // cross
    case 0xB0: case 0xB1: case 0xB2: return 'a';               // shades: the checkerboard
    case 0xF8: return 'f';                                     // degree
    case 0xF1: return 'g';                                     // plus-minus
    case 0xF3: return 'y';                                     // less or equal
    case 0xF2: return 'z';                                     // greater or equal
    case 0xE3: return '{';                                     // pi
    case 0x9C: return '}';                                     // pound
    case 0xF9: case 0xFA: return '~';                          // centred dot
    default: return 0;
  }
}

}  // namespace

OutputCharset outputCharsetNamed(std::string_view codeset) {
  if (codeset == "UTF-8" || codeset == "utf8") return OutputCharset::utf8;
  if (codeset == "ISO-8859-1" || codeset == "ISO8859-1") return OutputCharset::latin1;
  return OutputCharset::ascii;
}

std::optional<OutputCharset> outputCharsetFromNames(const char* lcAll, const char* lcCtype, const char* lang) {
  std::string_view name;
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value && *value) {
      name = value;
      break;
    }
  }
  if (name.empty() || name == "C" || name == "POSIX") return OutputCharset::ascii;
  if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
    const std::string_view codeset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
    if (equalsIgnoringAsciiCase(codeset, "UTF-8") || equalsIgnoringAsciiCase(codeset, "utf8")) {
      return OutputCharset::utf8;
    }
  }
  return std::nullopt;
}

NarrowGlyph narrowGlyph(std::uint8_t code, OutputCharset charset) {
  if (code >= 0x20 && code < 0x7F) return {static_cast<char>(code), false};
  if (const char line = decLineOf(code)) return {line, true};
  if (code == 0 || code == 0xFF) return {' ', false};
  // What Latin-1 has of the glyph is byte for byte its code point.
  if (const char32_t point = cp437Unicode(code); charset == OutputCharset::latin1 && point >= 0xA0 && point <= 0xFF) {
    return {static_cast<char>(point), false};
  }
  // Blocks and whatever else has no place here: a mark that shows something is there.
  if (code >= 0xDB && code <= 0xDF) return {'#', false};
  if (code == 0xFE) return {'#', false};
  return {'?', false};
}

}  // namespace movirak
