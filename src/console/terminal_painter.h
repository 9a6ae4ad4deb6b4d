#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/colour_depth.h"
#include "console/output_charset.h"
#include "console/text_console.h"

namespace movirak {

// Turns the cell model into the bytes that bring a terminal up to date,
// writing only cells that differ from what the terminal shows. Pure: it keeps
// its own record of the terminal and never touches a file descriptor.
class TerminalPainter {
 public:
  // The 16 VGA colours go out as exact 24-bit values in true colour, as the
  // 16 ANSI colours otherwise (256 colours add nothing to them). Without
  // colour (NO_COLOR), a cell on another background than most of the
  // screen's is in reverse video, a bright one bold.
  // Outside UTF-8 the glyphs are what the character set has: lines and
  // corners in the DEC special graphics, the rest in ASCII or Latin-1.
  TerminalPainter(ColourDepth depth, int terminalRows, int terminalColumns, bool colour = true,
                  OutputCharset charset = OutputCharset::utf8);

  // A new terminal size, or another program wrote to it: nothing shown is
  // trusted any more. A terminal smaller than the screen shows what fits,
  // its last row given to a notice of the size the screen needs.
  void resize(int terminalRows, int terminalColumns);

  // Bytes that make the terminal show the model, its cursor included.
  std::string paint(const TextConsole& console);
  // Bytes that take the terminal over for drawing (autowrap off), and those
  // that hand it back: default colours, autowrap on, cursor shown where it stands.
  static std::string_view takeOverSequence();
  static std::string_view handBackSequence();
  // The terminal was handed back: its colours are the default and its cursor shows.
  void handedBack();
  // Something else set the terminal's colours (a question that tried one):
  // the next cell sets its own.
  void coloursReset() { pen_ = Pen{}; }
  // The terminal said it shows 24-bit colour: the VGA colours go out exact
  // from now on, every cell painted again.
  void useDirectColour();

 private:
  // What the terminal has set: the colours, or without colour bold and reverse.
  struct Pen {
    int foreground = -1, background = -1;
    bool bold = false, reverse = false;
    bool blink = false;
    bool known = false;
  };
  void moveTo(std::string& out, int row, int column);
  void setPen(std::string& out, std::uint8_t attribute);
  void appendColour(std::string& out, int vgaColour, bool foreground) const;
  void appendGlyph(std::string& out, std::uint8_t code);
  // What the terminal is to show at a place: the model's cell, or the notice's.
  Cell shownCell(const TextConsole& console, int row, int column) const;

  ColourDepth depth_;
  bool colour_;
  OutputCharset charset_;
  bool decGraphics_ = false;  // the DEC special graphics are chosen
  int ground_ = 0;  // without colour: the background most cells have
  int rows_;
  int columns_;
  bool valid_ = false;
  std::string sizeNotice_;  // on the last row, where the screen does not fit
  // What the terminal shows in the drawn area; unknownCell where unsure.
  std::vector<std::uint32_t> shown_;
  Pen pen_;
  int cursorRow_ = 0;  // 0: unknown
  int cursorColumn_ = 0;
  bool cursorShown_ = true;
  bool cursorKnown_ = false;
};

}  // namespace movirak
