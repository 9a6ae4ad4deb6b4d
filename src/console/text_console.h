#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace movirak {

// One screen cell: a code page 437 character and its attribute byte.
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(Cell, Cell) = default;
};

enum class Ending { none, zone, line };

// The 80 x 25 colour text screen as a pure model: cells, colour state and
// print position, following the PC text-mode cursor rules. No I/O.
class TextConsole {
 public:
  static constexpr int rows = 25;
  static constexpr int columns = 80;
  // Rows 1..scrollRows scroll; the last row never does.
  static constexpr int scrollRows = 24;

  TextConsole();

  // Omitted values keep theirs. Fails with code 5 when all are omitted or
  // one is out of range (foreground 0-31, background and border 0-15).
  void setColour(std::optional<int> foreground,
                 std::optional<int> background = std::nullopt,
                 std::optional<int> border = std::nullopt);
  void clearScreen();
  // Omitted values keep theirs; rows 1-25 and columns 1-80, else code 5.
  void locate(std::optional<int> row, std::optional<int> column);
  void printText(std::string_view text, Ending ending);
  void tabTo(int column);
  void newLine();

  void setCursorVisible(bool visible) { cursorVisible_ = visible; }
  bool cursorVisible() const { return cursorVisible_; }

  // Rows and columns are 1-based throughout.
  Cell cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  int row() const { return row_; }
  // 81 means the row is full and the next character goes to the next row.
  int column() const { return column_; }
  std::uint8_t attribute() const { return attribute_; }
  int border() const { return border_; }

  static std::uint8_t attributeFor(int foreground, int background);

 private:
  void writeCell(std::uint8_t character);
  void writeBlanks(int count);
  void blankRow(int row);

  std::array<std::array<Cell, columns>, rows> cells_{};
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  int border_ = 0;
  std::uint8_t attribute_ = 0x07;
  bool cursorVisible_ = false;
};

}  // namespace movirak
