#include "quickfli/symbol_painter.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

namespace movirak::quickfli {

namespace {

// The block element that shows the quadrants of mask in the foreground; 0 a blank.
constexpr std::array<std::string_view, 16> quadrantGlyphs = {
    " ",        "\u2598", "\u259d", "\u2580", "\u2596", "\u258c", "\u259e", "\u259b",
    "\u2597", "\u259a", "\u2590", "\u259c", "\u2584", "\u2599", "\u259f", "\u2588",
};

// Bytes are written straight into a buffer sized for the worst case.
char* putNumber(char* p, int value) { return std::to_chars(p, p + 12, value).ptr; }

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

char* putByte(char* p, int value) {
  const auto& t = byteDigits.text[static_cast<std::size_t>(value & 0xff)];
  // Always four bytes copied, of which the count are kept: no branch, no loop.
  std::memcpy(p, t.data(), 4);
  return p + t[3];
}

char* putText(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// The most a cell can take: a cursor position, both colours, a glyph.
constexpr std::size_t longestCell = 64;

}  // namespace

void SymbolPainter::place(int columns, int rows, int left, int top) {
  columns_ = columns;
  rows_ = rows;
  left_ = left;
  top_ = top;
  shown_.assign(static_cast<std::size_t>(columns * rows), BlockCell{});
  known_.assign(shown_.size(), false);
  allKnown_ = false;
  pen_ = Pen{};
}

char* SymbolPainter::putColour(char* p, std::int32_t value, bool foreground) const {
  switch (depth_) {
    case ColourDepth::truecolor:
      p = putText(p, foreground ? "38;2;" : "48;2;");
      p = putByte(p, value >> 16);
      *p++ = ';';
      p = putByte(p, value >> 8);
      *p++ = ';';
      return putByte(p, value);
    case ColourDepth::indexed256:
      p = putText(p, foreground ? "38;5;" : "48;5;");
      return putByte(p, value);
    case ColourDepth::indexed16: {
      const int index = value & 0x0f;
      const int base = foreground ? (index < 8 ? 30 : 90) : (index < 8 ? 40 : 100);
      return putNumber(p, base + index % 8);
    }
  }
  return p;
}

char* SymbolPainter::putCell(char* p, const BlockCell& drawn) {
  const std::int32_t most = quadrantsIn(drawn.mask) >= 2 ? drawn.first : drawn.second;
  const BlockCell cell = glyphs_ ? drawn : BlockCell{15, most, most};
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
  // Many fonts leave a gap around block glyphs, where the background shows:
  // so the background is the colour of most of the cell, and a cell of one
  // colour is a blank. Only a half-and-half cell may go either way, and
  // fewer colour changes win.
  const int firstQuadrants = quadrantsIn(cell.mask);
  const Way& way = cell.mask == 15 || firstQuadrants == 1 ? ways[0]
                   : firstQuadrants == 3                  ? ways[1]
                   : changes(ways[1]) < changes(ways[0])  ? ways[1]
                                                          : ways[0];
  const bool setForeground = way.foreground >= 0 && way.foreground != pen_.foreground;
  const bool setBackground = way.background >= 0 && way.background != pen_.background;
  if (setForeground || setBackground) {
    p = putText(p, "\x1b[");
    if (setForeground) p = putColour(p, way.foreground, true);
    if (setForeground && setBackground) *p++ = ';';
    if (setBackground) p = putColour(p, way.background, false);
    *p++ = 'm';
    if (setForeground) pen_.foreground = way.foreground;
    if (setBackground) pen_.background = way.background;
  }
  return putText(p, quadrantGlyphs[way.mask]);
}

std::string_view SymbolPainter::paint(const std::vector<BlockCell>& cells,
                                     const std::vector<BlockRenderer::CellSpan>* changed) {
  // Kept from frame to frame, so that it is neither allocated nor cleared again.
  scratch_.resize(std::min(cells.size(), shown_.size()) * longestCell);
  char* const begin = scratch_.data();
  char* p = begin;
  int cursorRow = 0, cursorColumn = 0;
  const bool onlyChanged = allKnown_ && changed && changed->size() >= static_cast<std::size_t>(rows_);
  for (int y = 0; y < rows_; ++y) {
    const BlockRenderer::CellSpan span = onlyChanged ? (*changed)[static_cast<std::size_t>(y)]
                                                     : BlockRenderer::CellSpan{0, columns_};
    for (int x = span.from; x < std::min(span.to, columns_); ++x) {
      const std::size_t at = static_cast<std::size_t>(y * columns_ + x);
      if (at >= cells.size()) break;
      if (known_[at] && shown_[at] == cells[at]) continue;
      const int row = top_ + y, column = left_ + x;
      if (row == cursorRow && column > cursorColumn) {
        // Forward on the same row: CSI n C is shorter than a full position.
        p = putText(p, "\x1b[");
        if (column - cursorColumn > 1) p = putNumber(p, column - cursorColumn);
        *p++ = 'C';
      } else if (row != cursorRow || column != cursorColumn) {
        p = putText(p, "\x1b[");
        p = putNumber(p, row);
        if (column != 1) {
          *p++ = ';';
          p = putNumber(p, column);
        }
        *p++ = 'H';
      }
      p = putCell(p, cells[at]);
      shown_[at] = cells[at];
      known_[at] = true;
      cursorRow = row;
      cursorColumn = column + 1;
    }
  }
  allKnown_ = allKnown_ || cells.size() >= shown_.size();
  return {begin, static_cast<std::size_t>(p - begin)};
}

}  // namespace movirak::quickfli
