#include "quickfli/symbol_painter.h"

#include "console/cp437.h"

namespace movirak::quickfli {

namespace {

void appendIndexed16(std::string& out, std::int32_t index, bool foreground) {
  if (index < 0 || index > 15) {
    out += foreground ? "39" : "49";
    return;
  }
  const int base = foreground ? (index < 8 ? 30 : 90) : (index < 8 ? 40 : 100);
  out += std::to_string(base + index % 8);
}

}  // namespace

void SymbolPainter::place(int columns, int rows, int left, int top) {
  columns_ = columns;
  rows_ = rows;
  left_ = left;
  top_ = top;
  shown_.assign(static_cast<std::size_t>(columns * rows), SymbolCell{});
  known_.assign(shown_.size(), false);
  penKnown_ = false;
}

void SymbolPainter::appendColours(std::string& out, const SymbolCell& cell) {
  if (penKnown_ && penForeground_ == cell.foreground && penBackground_ == cell.background) return;
  out += "\x1b[";
  const auto colour = [&](std::int32_t value, bool foreground) {
    switch (depth_) {
      case ColourDepth::truecolor:
        out += foreground ? "38;2;" : "48;2;";
        out += std::to_string((value >> 16) & 0xff) + ';' + std::to_string((value >> 8) & 0xff) + ';' +
               std::to_string(value & 0xff);
        break;
      case ColourDepth::indexed256:
        if (value < 0 || value > 255) {
          out += foreground ? "39" : "49";
        } else {
          out += (foreground ? "38;5;" : "48;5;") + std::to_string(value);
        }
        break;
      case ColourDepth::indexed16:
        appendIndexed16(out, value, foreground);
        break;
    }
  };
  bool first = true;
  if (!penKnown_ || penForeground_ != cell.foreground) {
    colour(cell.foreground, true);
    first = false;
  }
  if (!penKnown_ || penBackground_ != cell.background) {
    if (!first) out += ';';
    colour(cell.background, false);
  }
  out += 'm';
  penKnown_ = true;
  penForeground_ = cell.foreground;
  penBackground_ = cell.background;
}

std::string SymbolPainter::paint(const std::vector<SymbolCell>& cells) {
  std::string out;
  int cursorRow = 0, cursorColumn = 0;
  for (int y = 0; y < rows_; ++y) {
    for (int x = 0; x < columns_; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * columns_ + x);
      if (at >= cells.size()) break;
      if (known_[at] && shown_[at] == cells[at]) continue;
      const int row = top_ + y, column = left_ + x;
      if (row != cursorRow || column != cursorColumn) {
        out += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
      }
      appendColours(out, cells[at]);
      // Only printable characters go out; a control code would move the cursor.
      const char32_t c = cells[at].character < 0x20 || cells[at].character == 0x7f ? U' ' : cells[at].character;
      out += encodeUtf8(c);
      shown_[at] = cells[at];
      known_[at] = true;
      cursorRow = row;
      cursorColumn = column + 1;
    }
  }
  return out;
}

}  // namespace movirak::quickfli
