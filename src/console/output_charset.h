#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace movirak {

// What the terminal's character set can take, as the locale names it:
// UTF-8, ISO 8859-1, or (any other, the C and POSIX locales among them)
// ASCII only.
enum class OutputCharset { utf8, latin1, ascii };

// From the locale's names, the first of LC_ALL, LC_CTYPE and LANG that is
// set and not empty (null: unset), where the name says it ("C.UTF-8",
// "en_GB.utf8", "C"); nothing where only the locale loaded can tell.
std::optional<OutputCharset> outputCharsetFromNames(const char* lcAll, const char* lcCtype, const char* lang);
// The same from a codeset's name, as nl_langinfo(CODESET) gives it.
OutputCharset outputCharsetNamed(std::string_view codeset);

// A code page 437 glyph in a set that is not UTF-8: the byte to write, and
// whether it is one of the DEC special graphics (lines and corners), which
// are written with that set chosen. Never a byte from 0x80 to 0x9F.
struct NarrowGlyph {
  char byte;
  bool decGraphics;
};
NarrowGlyph narrowGlyph(std::uint8_t code, OutputCharset charset);

}  // namespace movirak
