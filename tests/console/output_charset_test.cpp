/*
 * Checks how the output's character set is chosen and what is written for each PC glyph when it is
 * not UTF-8. The choice is tested on locale variables passed in as strings, so the environment
 * plays no part, and on the names locales give their sets. narrowGlyph is then tried over the code
 * page, and a painter's bytes are replayed on an emulated terminal to see that the lines come out
 * as lines.
 */
#include "console/output_charset.h"

#include <gtest/gtest.h>

#include "console/terminal_painter.h"
#include "support/emulated_terminal.h"

namespace movirak {
namespace {

// LC_ALL before LC_CTYPE before LANG, the first set and not empty; a name
// that does not say its set leaves it to the locale loaded.
TEST(OutputCharset, TheFirstLocaleVariableSetDecides) {
  const struct {
    // nullptr is a variable not set, "" one set to nothing; both pass the choice on. In the last
    // case en_GB already decides although it names no set, so the result is nullopt and the
    // C.UTF-8 after it is not consulted.
    const char *all, *ctype, *lang;
    std::optional<OutputCharset> charset;
  } cases[] = {
      {"C", "C.UTF-8", "C.UTF-8", OutputCharset::ascii},
      {"", "en_GB.utf8", "C", OutputCharset::utf8},
      {nullptr, nullptr, "POSIX", OutputCharset::ascii},
      {nullptr, "", "de_DE.UTF-8@euro", OutputCharset::utf8},
      {nullptr, nullptr, nullptr, OutputCharset::ascii},
      {nullptr, "en_GB", "C.UTF-8", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outputCharsetFromNames(c.all, c.ctype, c.lang), c.charset)
        << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(OutputCharset, TheLocalesNamesAndEveryGlyphOutsideUtf8) {
  EXPECT_EQ(outputCharsetNamed("UTF-8"), OutputCharset::utf8);
  EXPECT_EQ(outputCharsetNamed("ISO-8859-1"), OutputCharset::latin1);
  EXPECT_EQ(outputCharsetNamed("ANSI_X3.4-1968"), OutputCharset::ascii) << "the C locale";
  EXPECT_EQ(outputCharsetNamed("KOI8-R"), OutputCharset::ascii) << "another 8-bit set: only what all share";
  // No glyph may come out as a control byte, 0x00 to 0x1F or 0x80 to 0x9F, as the terminal would
  // obey it instead of showing it. Code 0x1B, for one, would begin an escape sequence if it were
  // passed on as it is.
  for (int code = 0; code < 256; ++code) {
    for (const OutputCharset charset : {OutputCharset::ascii, OutputCharset::latin1}) {
      const auto byte = static_cast<unsigned char>(narrowGlyph(static_cast<std::uint8_t>(code), charset).byte);
      EXPECT_FALSE(byte >= 0x80 && byte <= 0x9F) << code;
      EXPECT_GE(byte, 0x20) << code;
      if (charset == OutputCharset::ascii) {
        EXPECT_LT(byte, 0x80) << code;
      }
    }
  }
  const struct {
    std::uint8_t code;
    OutputCharset charset;
    char byte;
    // True when the byte means a line only in the DEC special graphics, where q is a horizontal
    // line, x a vertical one, and l and j are corners. That set has single lines only, so the
    // double 0xCD becomes the same q as the single 0xC4. Codes with no counterpart fall back to a
    // plain character, such as # for the full block.
    bool decGraphics;
  } cases[] = {
      {'A', OutputCharset::ascii, 'A', false},     {0xC4, OutputCharset::ascii, 'q', true},
      {0xCD, OutputCharset::ascii, 'q', true},     {0xBA, OutputCharset::ascii, 'x', true},
      {0xC9, OutputCharset::ascii, 'l', true},     {0xBC, OutputCharset::ascii, 'j', true},
      {0x82, OutputCharset::latin1, '\xe9', false}, {0x82, OutputCharset::ascii, '?', false},
      {0xDB, OutputCharset::ascii, '#', false},    {0xFF, OutputCharset::ascii, ' ', false},
  };
  for (const auto& c : cases) {
    const NarrowGlyph glyph = narrowGlyph(c.code, c.charset);
    EXPECT_EQ(glyph.byte, c.byte) << int(c.code);
    EXPECT_EQ(glyph.decGraphics, c.decGraphics) << int(c.code);
  }
}

// In ASCII the frame lines go out in the DEC special graphics, chosen only
// around them, and nothing above 0x7F is written.
TEST(OutputCharset, AnAsciiPainterDrawsLinesInTheDecGraphics) {
  TextConsole console;
  console.setColour(7, 1);
  console.clearScreen();
  console.locate(2, 1);
  console.printText("\xc9\xcd\xcd\xbb OK \xc4", Ending::none);
  TerminalPainter painter(ColourDepth::indexed16, 25, 80, true, OutputCharset::ascii);
  const std::string bytes = painter.paint(console);
  for (const char c : bytes) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "in " << ::testing::PrintToString(bytes);
  // The four frame codes become lqqk between one switch to the graphics, ESC ( 0, and one back,
  // ESC ( B. Were " OK " sent before the switch back, its characters would be looked up in the
  // wrong set.
  EXPECT_NE(bytes.find("\x1b(0lqqk\x1b(B OK \x1b(0q"), std::string::npos) << ::testing::PrintToString(bytes);
  testing::EmulatedTerminal terminal(25, 80);
  terminal.feed(bytes);
  // rfind from position 0 tests for a beginning. The double frame shows as single lines.
  EXPECT_EQ(terminal.rowText(2).rfind("\u250c\u2500\u2500\u2510 OK \u2500 ", 0), 0u) << terminal.rowText(2);
  EXPECT_EQ(std::string(TerminalPainter::handBackSequence()).rfind("\x1b(B", 0), 0u) << "ASCII is chosen again";
}

}  // namespace
}  // namespace movirak
