#include "quickfli/symbol_painter.h"

#include <array>
#include <charconv>
#include <string_view>

namespace movirak::quickfli {

namespace {

// The block element that shows the quadrants of mask in the foreground; 0 a blank.
constexpr std::array<std::string_view, 16> quadrantGlyphs = {
    " ",        "\u2598", "\u259d", "\u2580", "\u2596", "\u258c", "\u259e", "\u259b",
    "\u2597", "\u259a", "\u2590", "\u259c", "\u2584", "\u2599", "\u259f", "\u2588",
};

void appendNumber(std::string& out, int value) {
  char digits[12];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// The decimal digits of 0..255, for the colour numbers that fill most of the output.
struct ByteDigits {
  std::array<std::array<char, 4>, 256> text{};  // digits, then their count in the last place
  constexpr ByteDigits() {
    for (int v = 0; v < 256; ++v) {
      auto& t = text[static_cast<std::size_t>(v)];
      int n = 0;
      if (v >= 100) t[static_cast<std::size_t>(n++)] = static_cast<char>('0' + v / 100);
      if (v >= 10) t[static_cast<std::size_t>(n++)] = static_cast<char>('0' + v / 10 % 10);
      t[static_cast<std::size_t>(n++)] = static_cast<char>('0' + v % 10);
      t[3] = static_cast<char>(n);
    }
  }
};
constexpr ByteDigits byteDigits;

void appendByte(std::string& out, int value) {
  const auto& t = byteDigits.text[static_cast<std::size_t>(value & 0xff)];
  out.append(t.data(), static_cast<std::size_t>(t[3]));
}

void appendIndexed16(std::string& out, std::int32_t index, bool foreground) {
  const int base = foreground ? (index < 8 ? 30 : 90) : (index < 8 ? 40 : 100);
  appendNumber(out, base + index % 8);
}

}  // namespace

void SymbolPainter::place(int columns, int rows, int left, int top) {
  columns_ = columns;
  rows_ = rows;
  left_ = left;
  top_ = top;
  shown_.assign(static_cast<std::size_t>(columns * rows), BlockCell{});
  known_.assign(shown_.size(), false);
  pen_ = Pen{};
}

void SymbolPainter::appendColour(std::string& out, std::int32_t value, bool foreground) const {
  switch (depth_) {
    case ColourDepth::truecolor:
      out += foreground ? "38;2;" : "48;2;";
      appendByte(out, value >> 16);
      out += ';';
      appendByte(out, value >> 8);
      out += ';';
      appendByte(out, value);
      break;
    case ColourDepth::indexed256:
      out += foreground ? "38;5;" : "48;5;";
      appendByte(out, value);
      break;
    case ColourDepth::indexed16:
      appendIndexed16(out, value & 0x0f, foreground);
      break;
  }
}

void SymbolPainter::drawCell(std::string& out, const BlockCell& cell) {
  // Each way to draw the cell: the glyph's mask, and the colours it needs
  // (-1: that one does not show).
  struct Way {
    std::uint8_t mask;
    std::int32_t foreground, background;
  };
  std::array<Way, 2> ways;
  if (cell.mask == 15) {
    ways = {Way{0, -1, cell.first}, Way{15, cell.first, -1}};
  } else {
    const auto inverse = static_cast<std::uint8_t>(~cell.mask & 15);
    ways = {Way{cell.mask, cell.first, cell.second}, Way{inverse, cell.second, cell.first}};
  }
  const auto changes = [&](const Way& way) {
    return (way.foreground >= 0 && way.foreground != pen_.foreground) +
           (way.background >= 0 && way.background != pen_.background);
  };
  // Fewer colour changes win; on a tie, the narrower glyph (a blank is one byte).
  const Way& way = changes(ways[1]) < changes(ways[0]) ? ways[1] : ways[0];
  const bool setForeground = way.foreground >= 0 && way.foreground != pen_.foreground;
  const bool setBackground = way.background >= 0 && way.background != pen_.background;
  if (setForeground || setBackground) {
    out += "\x1b[";
    if (setForeground) appendColour(out, way.foreground, true);
    if (setForeground && setBackground) out += ';';
    if (setBackground) appendColour(out, way.background, false);
    out += 'm';
    if (setForeground) pen_.foreground = way.foreground;
    if (setBackground) pen_.background = way.background;
  }
  out += quadrantGlyphs[way.mask];
}

std::string SymbolPainter::paint(const std::vector<BlockCell>& cells) {
  std::string out;
  out.reserve(shown_.size() * 4);
  int cursorRow = 0, cursorColumn = 0;
  for (int y = 0; y < rows_; ++y) {
    for (int x = 0; x < columns_; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * columns_ + x);
      if (at >= cells.size()) break;
      if (known_[at] && shown_[at] == cells[at]) continue;
      const int row = top_ + y, column = left_ + x;
      if (row == cursorRow && column > cursorColumn) {
        // Forward on the same row: CSI n C is shorter than a full position.
        out += "\x1b[";
        if (column - cursorColumn > 1) appendNumber(out, column - cursorColumn);
        out += 'C';
      } else if (row != cursorRow || column != cursorColumn) {
        out += "\x1b[";
        appendNumber(out, row);
        if (column != 1) {
          out += ';';
          appendNumber(out, column);
        }
        out += 'H';
      }
      drawCell(out, cells[at]);
      shown_[at] = cells[at];
      known_[at] = true;
      cursorRow = row;
      cursorColumn = column + 1;
    }
  }
  return out;
}

}  // namespace movirak::quickfli
