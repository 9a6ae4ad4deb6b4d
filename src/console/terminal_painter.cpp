/*
 * Turns a text console's cells into escape sequences for a terminal, sending only what has
 * changed. paint() compares each cell with a record of the last one sent, and for a differing cell
 * moves the cursor, sets the colours and appends the glyph; each of those steps in turn sends
 * nothing the terminal already has set. The record holds only if the returned bytes reach the
 * terminal whole and in order. resize() discards it, so the next paint() clears and redraws, while
 * handedBack() resets just the colours, character set and cursor visibility.
 */
#include "console/terminal_painter.h"

#include <algorithm>
#include <array>

#include "console/cp437.h"
#include "console/vga_palette.h"

namespace movirak {

namespace {

// packed() fills only the low 16 bits, so no real cell equals this value and such a place is sure
// to be drawn.
constexpr std::uint32_t unknownCell = 0xffffffff;

std::uint32_t packed(Cell cell) { return cell.character | (std::uint32_t{cell.attribute} << 8); }

// ANSI orders its colours red-first where the VGA orders them blue-first.
constexpr std::array<int, 8> ansiOfVga = {0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(std::string& out, int value) { out += std::to_string(value); }

}  // namespace

TerminalPainter::TerminalPainter(ColourDepth depth, int terminalRows, int terminalColumns, bool colour,
                                 OutputCharset charset)
    : depth_(depth), colour_(colour), charset_(charset) {
  resize(terminalRows, terminalColumns);
}

void TerminalPainter::resize(int terminalRows, int terminalColumns) {
  // Clamping keeps at least one cell for a size of zero or less, and draws no more than 80 x 25 on
  // a larger terminal.
  rows_ = std::clamp(terminalRows, 1, TextConsole::rows);
  columns_ = std::clamp(terminalColumns, 1, TextConsole::columns);
  shown_.assign(static_cast<std::size_t>(rows_ * columns_), unknownCell);
  valid_ = false;
  sizeNotice_.clear();
  if (terminalRows < TextConsole::rows || terminalColumns < TextConsole::columns) {
    const std::string size = std::to_string(std::max(terminalColumns, 0)) + " x " + std::to_string(std::max(terminalRows, 0));
    sizeNotice_ = " The menu needs 80 x 25; this window is " + size + ".";
    // A narrow window gets the short of it.
    if (sizeNotice_.size() > static_cast<std::size_t>(columns_)) sizeNotice_ = " Needs 80 x 25, has " + size;
    // Pads or cuts the notice to exactly one row, so shownCell() can index it at any column: at 40
    // columns the short text's 27 characters gain 13 blanks.
    sizeNotice_.resize(static_cast<std::size_t>(columns_), ' ');
  }
}

Cell TerminalPainter::shownCell(const TextConsole& console, int row, int column) const {
  if (row == rows_ && !sizeNotice_.empty()) {
    // Black on grey: no colour the menu itself has there.
    return Cell{static_cast<std::uint8_t>(sizeNotice_[static_cast<std::size_t>(column - 1)]), 0x70};
  }
  return console.cell(row, column);
}

std::string_view TerminalPainter::takeOverSequence() { return "\x1b[?7l"; }

std::string TerminalPainter::paint(const TextConsole& console) {
  std::string out;
  if (!colour_) {
    std::array<int, 8> count{};
    for (int row = 1; row <= TextConsole::rows; ++row) {
      for (int column = 1; column <= TextConsole::columns; ++column) ++count[(console.cell(row, column).attribute >> 4) & 7];
    }
    // On a tie the lowest colour number wins, as max_element returns the first maximum.
    const int ground = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
    // Another ground changes which cells are in reverse: all are drawn anew.
    if (ground != ground_) valid_ = false;
    ground_ = ground;
  }
  if (!valid_) {
    // Blank the whole terminal in its own colours; the model's area is then
    // drawn over it cell by cell.
    out += "\x1b(B\x1b[0m\x1b[H\x1b[2J";
    decGraphics_ = false;
    std::fill(shown_.begin(), shown_.end(), unknownCell);
    pen_ = Pen{};
    cursorRow_ = cursorColumn_ = 1;
    cursorKnown_ = false;
    valid_ = true;
  }
  // Hidden while cells are drawn, so it isn't seen jumping about. With the cursor already hidden
  // and no cell changed, paint() returns an empty string.
  if (cursorShown_ || !cursorKnown_) {
    out += "\x1b[?25l";
    cursorShown_ = false;
    cursorKnown_ = true;
  }
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      const Cell cell = shownCell(console, row, column);
      std::uint32_t& shown = shown_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
      if (shown == packed(cell)) continue;
      // In a run of changed cells only the first needs a move: drawing column 10 leaves the record
      // at column 11, where the next cell goes.
      moveTo(out, row, column);
      setPen(out, cell.attribute);
      appendGlyph(out, cell.character);
      shown = packed(cell);
      // At the right margin the cursor stays put (autowrap is off).
      if (column < columns_) ++cursorColumn_;
    }
  }
  if (console.cursorVisible()) {
    const int row = std::min(console.row(), rows_);
    // The model's column may be 81 when a row is full; the cursor is then put on the last column.
    const int column = std::min(console.column(), columns_);
    moveTo(out, row, column);
    out += "\x1b[?25h";
    cursorShown_ = true;
  }
  return out;
}

std::string_view TerminalPainter::handBackSequence() { return "\x1b(B\x1b[0m\x1b[?7h\x1b[?25h"; }

void TerminalPainter::appendGlyph(std::string& out, std::uint8_t code) {
  if (charset_ == OutputCharset::utf8) {
    out += cp437Glyph(code);
    return;
  }
  const NarrowGlyph glyph = narrowGlyph(code, charset_);
  // The character set is switched only when it changes, so a run of line glyphs costs one switch;
  // the choice carries over to the next paint().
  if (glyph.decGraphics != decGraphics_) {
    out += glyph.decGraphics ? "\x1b(0" : "\x1b(B";
    decGraphics_ = glyph.decGraphics;
  }
  out += glyph.byte;
}

void TerminalPainter::useDirectColour() {
  if (depth_ == ColourDepth::truecolor) return;
  depth_ = ColourDepth::truecolor;
  pen_ = Pen{};
  resize(rows_, columns_);
}

void TerminalPainter::handedBack() {
  pen_ = Pen{};
  decGraphics_ = false;
  cursorShown_ = true;
}

void TerminalPainter::moveTo(std::string& out, int row, int column) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  out += "\x1b[";
  appendNumber(out, row);
  // A missing column means 1 to the terminal, so row 5, column 1 goes out as 5H.
  if (column != 1) {
    out += ';';
    appendNumber(out, column);
  }
  out += 'H';
  cursorRow_ = row;
  cursorColumn_ = column;
}

void TerminalPainter::appendColour(std::string& out, int vgaColour, bool foreground) const {
  if (depth_ == ColourDepth::truecolor) {
    const Rgb& rgb = vgaPalette[static_cast<std::size_t>(vgaColour)];
    out += foreground ? "38;2;" : "48;2;";
    appendNumber(out, rgb.r);
    out += ';';
    appendNumber(out, rgb.g);
    out += ';';
    appendNumber(out, rgb.b);
    return;
  }
  // VGA 12, bright red, has 12 % 8 = 4, which maps to ANSI 1: 91 as a foreground. Backgrounds
  // arrive as 0 to 7, so 40 to 47 suffice.
  const int ansi = ansiOfVga[static_cast<std::size_t>(vgaColour % 8)];
  const int base = foreground ? (vgaColour >= 8 ? 90 : 30) : 40;
  appendNumber(out, base + ansi);
}

void TerminalPainter::setPen(std::string& out, std::uint8_t attribute) {
  // The low four bits are the foreground, the next three the background, the top one blink: 0x1e
  // is 14 on 1, and 0x9e the same blinking.
  int foreground = attribute & 0x0f;
  int background = (attribute >> 4) & 0x07;
  const bool blink = attribute & 0x80;
  if (!colour_) {
    // Bold for a bright colour, reverse video off the ground; set afresh each time.
    const bool bold = foreground >= 8;
    const bool reverse = background != ground_;
    if (pen_.known && pen_.bold == bold && pen_.reverse == reverse && pen_.blink == blink) return;
    // Starting from a reset spares the codes that turn single attributes off: 0x70 on ground 0
    // gives 0;7.
    out += "\x1b[0";
    if (bold) out += ";1";
    if (blink) out += ";5";
    if (reverse) out += ";7";
    out += 'm';
    pen_ = Pen{.bold = bold, .reverse = reverse, .blink = blink, .known = true};
    return;
  }
  if (pen_.known && pen_.foreground == foreground && pen_.background == background && pen_.blink == blink) {
    return;
  }
  std::string parts;
  const auto add = [&parts](auto&& append) {
    if (!parts.empty()) parts += ';';
    append();
  };
  if (!pen_.known) {
    // mlterm (3.9) ignores a reset that 24-bit colours follow in the same
    // sequence, colours and all: there the reset goes alone.
    if (depth_ == ColourDepth::truecolor) {
      out += "\x1b[0m";
    } else {
      // From an unknown pen in 16 colours, 0x1e gives 0;93;44; going on to 0x1f then sends just
      // 97.
      parts = "0";
    }
    if (blink) add([&] { parts += '5'; });
    add([&] { appendColour(parts, foreground, true); });
    add([&] { appendColour(parts, background, false); });
  } else {
    if (pen_.blink != blink) add([&] { parts += blink ? "5" : "25"; });
    if (pen_.foreground != foreground) add([&] { appendColour(parts, foreground, true); });
    if (pen_.background != background) add([&] { appendColour(parts, background, false); });
  }
  // At least one part is present here, since an unchanged pen returned earlier; an empty list
  // would reset all the colours.
  out += "\x1b[";
  out += parts;
  out += 'm';
  pen_ = Pen{.foreground = foreground, .background = background, .blink = blink, .known = true};
}

}  // namespace movirak
