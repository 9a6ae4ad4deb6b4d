/*
 * Drives a TextConsole through its colour, print, tab, scroll and clear calls and reads back
 * cells, position and attribute. Rows and columns count from 1. Two rules run through the tests: a
 * full row leaves the position at column 81 and moves on only when something more is printed, and
 * a new line on row 24 or 25 scrolls rows 1 to 24 and leaves row 25 alone.
 */
#include "console/text_console.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/service_failure.h"

namespace movirak {
namespace {

// Column n of the row is at index n - 1 of the result, so the zone at column 15 is looked up at
// index 14.
std::string rowText(const TextConsole& console, int row) {
  std::string text;
  for (int column = 1; column <= TextConsole::columns; ++column) {
    text += static_cast<char>(console.cell(row, column).character);
  }
  return text;
}

struct Position {
  int row, column;
};

void expectPosition(const TextConsole& console, Position want) {
  EXPECT_EQ(console.row(), want.row);
  EXPECT_EQ(console.column(), want.column);
}

// The low four bits hold the foreground, the next three the background modulo 8, and the top bit
// is set for foregrounds from 16 up. For 31 on 1 that is 0x80 for blinking, 0x10 for the
// background and 0x0F for 31 - 16 = 15, together 0x9F.
TEST(TextConsoleColour, AttributeFollowsThePcRule) {
  const struct {
    int foreground, background, attribute;
  } cases[] = {
      {7, 1, 0x17}, {15, 1, 0x1F}, {14, 1, 0x1E}, {12, 1, 0x1C}, {31, 1, 0x9F},
      {15, 4, 0x4F}, {7, 0, 0x07}, {15, 0, 0x0F}, {7, 9, 0x17},  // background 9 shows as 1
  };
  for (const auto& c : cases) {
    TextConsole console;
    console.setColour(c.foreground, c.background);
    EXPECT_EQ(console.attribute(), c.attribute) << c.foreground << " on " << c.background;
  }
}

TEST(TextConsoleColour, OmittedValuesKeepTheirsAndBadOnesFail) {
  TextConsole console;
  console.setColour(7, 1, 1);
  console.setColour(15);
  EXPECT_EQ(console.attribute(), 0x1F);
  console.setColour(std::nullopt, 4);
  EXPECT_EQ(console.attribute(), 0x4F);

  // Leaving out all three values is a failure too. The other rows go just past one limit each: 31
  // for the foreground, 15 for background and border, and 0 from below.
  const struct {
    std::optional<int> foreground, background, border;
  } failing[] = {
      {std::nullopt, std::nullopt, std::nullopt}, {32, 1, 1}, {7, 16, 1}, {7, 1, 16}, {-1, 1, 1},
  };
  for (const auto& f : failing) {
    try {
      console.setColour(f.foreground, f.background, f.border);
      ADD_FAILURE() << "no failure";
    } catch (const ServiceFailure& failure) {
      EXPECT_EQ(failure.code(), FailureCode::illegalFunctionCall);
    }
    // The values must be checked before any of them is stored. In the row with background 16 the
    // foreground 7 is valid, and storing it first would have left 0x47.
    EXPECT_EQ(console.attribute(), 0x4F) << "a failed call changed the colours";
  }
}

TEST(TextConsoleLocate, RangeIsOneTo25RowsAndOneTo80Columns) {
  TextConsole console;
  console.locate(25, 80);
  expectPosition(console, {25, 80});
  // An omitted row keeps the current one, here 25.
  console.locate(std::nullopt, 3);
  expectPosition(console, {25, 3});
  for (auto [row, column] : {std::pair{0, 0}, {0, 1}, {1, 0}, {26, 1}, {1, 81}}) {
    EXPECT_THROW(console.locate(row, column), ServiceFailure) << row << "," << column;
  }
}

TEST(TextConsolePrint, FitRuleMovesATextThatDoesNotFitToTheNextRow) {
  TextConsole console;
  console.locate(1, 34);
  console.printText(std::string(13, 'T'), Ending::none);
  // The first text ends at column 46, so 80 characters do not fit in what is left of row 1 and the
  // whole text starts on row 2.
  console.printText(std::string(80, 'R'), Ending::none);
  EXPECT_EQ(rowText(console, 2), std::string(80, 'R'));
  // Column 81 means that the row is full and the move to the next one is still owed. It is made by
  // the next text that is not empty.
  expectPosition(console, {2, 81});
  console.printText("next", Ending::none);
  EXPECT_EQ(rowText(console, 3).substr(0, 4), "next");
}

TEST(TextConsolePrint, TextLongerThanARowAtColumnOneIsNotMoved) {
  TextConsole console;
  console.locate(5, 1);
  // At column 1 a move would gain nothing, so the text is split instead: 80 characters on row 5
  // and the other 5 on row 6, which leaves column 6.
  console.printText(std::string(85, 'L'), Ending::none);
  EXPECT_EQ(rowText(console, 5), std::string(80, 'L'));
  EXPECT_EQ(rowText(console, 6).substr(0, 6), "LLLLL ");
  expectPosition(console, {6, 6});
}

TEST(TextConsolePrint, EmptyTextNeverMoves) {
  TextConsole console;
  console.locate(4, 80);
  console.printText("", Ending::none);
  expectPosition(console, {4, 80});
}

TEST(TextConsolePrint, FullRowWithLineEndingGoesOneRowDown) {
  TextConsole console;
  // The row is full, and the owed move and the line ending together make one step down. Counted
  // separately they would end on row 3.
  console.printText(std::string(80, 'x'), Ending::line);
  expectPosition(console, {2, 1});
}

TEST(TextConsolePrint, ZoneEndingPutsFiveNamesToARow) {
  TextConsole console;
  console.locate(3, 1);
  // The zones start at columns 1, 15, 29, 43 and 57. The empty name still uses up the first one,
  // so the sixth name opens row 4 and the seventh leaves the position at column 29.
  const std::string names[] = {"", "A", "ABCDEFGH", "NAME", "X1", "SIXTH", "SEVENTH"};
  for (const auto& name : names) console.printText(name, Ending::zone);
  const std::string row3 = rowText(console, 3);
  EXPECT_EQ(row3.substr(14, 1), "A");
  EXPECT_EQ(row3.substr(28, 8), "ABCDEFGH");
  EXPECT_EQ(row3.substr(42, 4), "NAME");
  EXPECT_EQ(row3.substr(56, 2), "X1");
  EXPECT_EQ(rowText(console, 4).substr(0, 5), "SIXTH");
  EXPECT_EQ(rowText(console, 4).substr(14, 7), "SEVENTH");
  expectPosition(console, {4, 29});
}

// A zone needs its full 14 columns, so the last one starts at 57. One starting at 71 would run to
// column 84, and therefore every start from 57 on leads to the next row.
TEST(TextConsolePrint, ZoneStartsAreEvery14Columns) {
  // From each column, where the next zone-ended text begins.
  const struct {
    int from;
    Position next;
  } cases[] = {{1, {1, 15}}, {2, {1, 15}}, {14, {1, 15}}, {15, {1, 29}}, {56, {1, 57}},
               {57, {2, 1}}, {66, {2, 1}}, {70, {2, 1}}, {71, {2, 1}}};
  for (const auto& c : cases) {
    TextConsole console;
    console.locate(1, c.from);
    console.printText("", Ending::zone);
    EXPECT_EQ(console.row(), c.next.row) << "from " << c.from;
    EXPECT_EQ(console.column(), c.next.column) << "from " << c.from;
  }
}

TEST(TextConsoleScroll, NewLineOnRow24ScrollsRowsOneTo24AndLeavesRow25) {
  TextConsole console;
  console.setColour(7, 1);
  for (int row = 1; row <= 25; ++row) {
    console.locate(row, 1);
    console.printText("row" + std::to_string(row), Ending::none);
  }
  // The colours change before the scroll, so the new row's 0x4F can be told from the 0x17 of the
  // rows already there.
  console.setColour(15, 4);
  console.locate(24, 60);
  console.printText("", Ending::zone);  // needs a new line on row 24
  EXPECT_EQ(rowText(console, 1).substr(0, 4), "row2");
  EXPECT_EQ(rowText(console, 23).substr(0, 5), "row24");
  EXPECT_EQ(rowText(console, 24), std::string(80, ' '));
  EXPECT_EQ(console.cell(24, 1).attribute, 0x4F) << "the new row is blanked in the current colours";
  EXPECT_EQ(rowText(console, 25).substr(0, 5), "row25");
  expectPosition(console, {24, 1});

  console.locate(25, 1);
  // The x replaces the r of row 25 before the line ending scrolls, and that row stays in place.
  // The earlier row 24 moves up once more, to row 22.
  console.printText("x", Ending::line);  // row 25 counts as row 24
  EXPECT_EQ(rowText(console, 22).substr(0, 5), "row24");
  EXPECT_EQ(rowText(console, 23), std::string(80, ' '));
  EXPECT_EQ(rowText(console, 25).substr(0, 5), "xow25");
  expectPosition(console, {24, 1});
}

// Targets below 1 count as 1, and those above 80 wrap around: 85 becomes 5 and 81 becomes 1. A
// target equal to the current column does not move, while a smaller one is taken on the next row.
TEST(TextConsoleTab, AdvancesBlankingAndGoesToTheNextRowWhenBehind) {
  const struct {
    Position from;
    int target;
    Position to;
  } cases[] = {
      {{1, 1}, 21, {1, 21}},  {{1, 10}, 10, {1, 10}}, {{1, 30}, 5, {2, 5}},
      {{1, 1}, 0, {1, 1}},    {{1, 1}, -7, {1, 1}},   {{1, 5}, 85, {1, 5}},   // 85 wraps to 5
      {{1, 1}, 81, {1, 1}},   {{1, 81}, 80, {2, 80}},
  };
  for (const auto& c : cases) {
    TextConsole console;
    // Column 81 is out of range for locate, so the only way there is to fill the row.
    if (c.from.column == 81) {
      console.printText(std::string(80, 'x'), Ending::none);
    } else {
      console.locate(c.from.row, c.from.column);
    }
    console.tabTo(c.target);
    EXPECT_EQ(console.row(), c.to.row) << "tab " << c.target << " from " << c.from.column;
    EXPECT_EQ(console.column(), c.to.column) << "tab " << c.target << " from " << c.from.column;
  }
}

TEST(TextConsoleTab, WritesBlanksInTheCurrentColours) {
  TextConsole console;
  console.printText(std::string(30, '#'), Ending::none);
  console.locate(1, 1);
  console.setColour(7, 1);
  console.tabTo(21);
  // A tab from column 1 to 21 blanks the 20 columns it passes. The target column itself keeps its
  // character and its old colours.
  EXPECT_EQ(rowText(console, 1).substr(0, 21), std::string(20, ' ') + "#");
  EXPECT_EQ(console.cell(1, 20).attribute, 0x17);
  EXPECT_EQ(console.cell(1, 21).attribute, 0x07);
}

TEST(TextConsoleClear, BlanksEverythingInTheCurrentAttributeAndHomes) {
  TextConsole console;
  console.printText("junk", Ending::none);
  console.setColour(7, 1, 1);
  console.clearScreen();
  expectPosition(console, {1, 1});
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // The whole cell is compared, so a blank left in the starting colours, 0x07, would fail as
      // well. Row 25, which scrolling spares, is cleared too.
      ASSERT_EQ(console.cell(row, column), (Cell{' ', 0x17}));
    }
  }
}

}  // namespace
}  // namespace movirak
