/*
 * Keeps a text screen in memory and works out where each printed character lands. Text, zone
 * padding and tab padding all pass through writeCell, which stores the character with the current
 * attribute and steps the column. Colour changes touch only later writes and blanked rows, and
 * cells already written keep theirs.
 */
#include "console/text_console.h"

#include <algorithm>

#include "dos/service_failure.h"

namespace movirak {

namespace {

constexpr int zoneWidth = 14;

void requireRange(int value, int low, int high) {
  if (value < low || value > high) {
    throw ServiceFailure(FailureCode::illegalFunctionCall);
  }
}

}  // namespace

TextConsole::TextConsole() = default;

std::uint8_t TextConsole::attributeFor(int foreground, int background) {
  // Foregrounds 16 to 31 are colours 0 to 15 with the blink bit, and backgrounds 8 to 15 fold onto
  // 0 to 7, so the sum fits a byte. Foreground 20 on background 1 gives 128 + 16 + 4 = 148.
  const int blink = foreground >= 16 ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink + 16 * (background % 8) + foreground % 16);
}

void TextConsole::setColour(std::optional<int> foreground, std::optional<int> background,
                            std::optional<int> border) {
  if (!foreground && !background && !border) {
    throw ServiceFailure(FailureCode::illegalFunctionCall);
  }
  // Every value is checked before any is taken, so a failed call changes nothing.
  if (foreground) requireRange(*foreground, 0, 31);
  if (background) requireRange(*background, 0, 15);
  if (border) requireRange(*border, 0, 15);
  if (foreground) foreground_ = *foreground;
  if (background) background_ = *background;
  if (border) border_ = *border;
  attribute_ = attributeFor(foreground_, background_);
}

void TextConsole::clearScreen() {
  for (int r = 1; r <= rows; ++r) blankRow(r);
  row_ = 1;
  column_ = 1;
}

void TextConsole::locate(std::optional<int> row, std::optional<int> column) {
  const int newRow = row.value_or(row_);
  const int newColumn = column.value_or(column_);
  requireRange(newRow, 1, rows);
  requireRange(newColumn, 1, columns);
  row_ = newRow;
  column_ = newColumn;
}

void TextConsole::newLine() {
  column_ = 1;
  if (row_ >= scrollRows) {
    // Row 25 counts as row 24: the scrolling area moves up, row 25 stays.
    std::move(cells_.begin() + 1, cells_.begin() + scrollRows, cells_.begin());
    blankRow(scrollRows);
    row_ = scrollRows;
  } else {
    ++row_;
  }
}

void TextConsole::printText(std::string_view text, Ending ending) {
  const int length = static_cast<int>(text.size());
  // A text too long for the rest of the row starts on a fresh one: at column 70, 11 characters fit
  // and 12 move down. At column 1 moving would gain nothing, so longer texts wrap in writeCell.
  if (length > 0 && column_ > 1 && length > columns + 1 - column_) newLine();
  for (const char ch : text) writeCell(static_cast<std::uint8_t>(ch));
  switch (ending) {
    case Ending::none:
      break;
    case Ending::line:
      newLine();
      break;
    case Ending::zone: {
      const int used = column_ - 1;
      const int step = zoneWidth - used % zoneWidth;
      // The next zone must fit whole. With 20 columns used, 8 blanks lead to column 29; with 60
      // used, 10 + 14 exceeds the 20 left, so a new row starts.
      if (step + zoneWidth <= columns - used) {
        writeBlanks(step);
      } else {
        newLine();
      }
      break;
    }
  }
}

void TextConsole::tabTo(int column) {
  // Columns below 1 count as 1, and those past 80 wrap round: 81 becomes column 1.
  const int target = std::max(column - 1, 0) % columns;
  const int used = column_ - 1;
  if (target >= used) {
    writeBlanks(target - used);
  } else {
    newLine();
    writeBlanks(target);
  }
}

void TextConsole::writeCell(std::uint8_t character) {
  // Wrapping waits for the next character, so a full row followed by newLine moves down one row,
  // not two.
  if (column_ > columns) newLine();
  cells_[row_ - 1][column_ - 1] = Cell{character, attribute_};
  ++column_;
}

void TextConsole::writeBlanks(int count) {
  for (int i = 0; i < count; ++i) writeCell(' ');
}

void TextConsole::blankRow(int row) {
  cells_[row - 1].fill(Cell{' ', attribute_});
}

}  // namespace movirak
