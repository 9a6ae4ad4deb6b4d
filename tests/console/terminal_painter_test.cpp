/*
 * Draws screens on a TextConsole, has TerminalPainter::paint turn them into bytes, feeds those to
 * an EmulatedTerminal and compares its cells with the console's. The painter remembers what it
 * last drew and writes only what differs, so the bytes of successive paints belong on one terminal
 * in order. When something else has written there, resize makes the next paint draw the whole
 * screen again. Some tests read the bytes themselves, for their length or for sequences that must
 * not occur, and a table checks how the colour depth follows from the environment.
 */
#include "console/terminal_painter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dos/service_failure.h"
#include "support/emulated_terminal.h"

namespace movirak {
namespace {

using testing::EmulatedTerminal;

// Every cell the terminal can show equals the model's, glyph and colours;
// a smaller terminal's last row is the notice of the size needed.
void expectTerminalShowsModel(const EmulatedTerminal& terminal, const TextConsole& console) {
  // One short dimension is enough for the notice: 25 rows by 79 columns compares 24 rows of 79,
  // and 24 by 80 compares 23 rows of 80.
  const bool smaller = terminal.rows() < TextConsole::rows || terminal.columns() < TextConsole::columns;
  const int rows = std::min(terminal.rows(), TextConsole::rows) - (smaller ? 1 : 0);
  const int columns = std::min(terminal.columns(), TextConsole::columns);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      // A copy, so that the blank put in for code 0 stays out of the model.
      Cell want = console.cell(row, column);
      if (want.character == 0) want.character = ' ';  // code 0 shows as a blank
      const Cell got = terminal.cell(row, column);
      // The first wrong cell ends the comparison, where a shifted screen could otherwise report
      // 2000 of them. ASSERT leaves only this function, so a caller that must stop as well has to
      // check for it.
      ASSERT_EQ(got.character, want.character) << "at " << row << "," << column;
      ASSERT_EQ(got.attribute, want.attribute) << "at " << row << "," << column;
    }
  }
}

// A random but valid operation on the model.
void randomOperation(TextConsole& console, std::mt19937& random) {
  // Both ends are included, so pick(0, 6) below has seven outcomes: printing gets two of them and
  // the other operations one each.
  auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  switch (pick(0, 6)) {
    case 0:
      // Foregrounds from 16 up bring in blinking text, as 23 does in the test without colour.
      console.setColour(pick(0, 31), pick(0, 15), pick(0, 15));
      break;
    case 1:
      console.locate(pick(1, 25), pick(1, 80));
      break;
    case 2:
    case 3: {
      // Up to 90 characters, so that text runs past column 80 even when it starts at column 1. The
      // bytes cover all 256 codes, control codes included, and the cast reaches the endings
      // numbered 0 to 2 only.
      std::string text(static_cast<std::size_t>(pick(0, 90)), ' ');
      for (char& c : text) c = static_cast<char>(pick(0, 255));
      console.printText(text, static_cast<Ending>(pick(0, 2)));
      break;
    }
    case 4:
      // The range goes below column 1 and past twice the screen's width, so what the model makes
      // of such columns gets painted too.
      console.tabTo(pick(-5, 170));
      break;
    case 5:
      // One clear in 77 operations, about eight in a session of some 620, so that text has time to
      // pile up between them.
      if (pick(0, 10) == 0) console.clearScreen();
      break;
    default:
      console.newLine();
      break;
  }
}

// Console, painter and terminal live through all 40 flushes, so each paint builds on what the
// earlier ones left, and an error shows at the flush that caused it. Every choice comes from the
// one generator, so the seed in a failure message repeats the session in the same build.
void runRandomSession(ColourDepth depth, int rows, int columns, unsigned seed) {
  std::mt19937 random(seed);
  TextConsole console;
  TerminalPainter painter(depth, rows, columns);
  EmulatedTerminal terminal(rows, columns);
  terminal.feed(TerminalPainter::takeOverSequence());
  for (int flush = 0; flush < 40; ++flush) {
    const int operations = std::uniform_int_distribution<int>(1, 30)(random);
    for (int i = 0; i < operations; ++i) randomOperation(console, random);
    terminal.feed(painter.paint(console));
    // Without this macro a mismatch would end only the comparison, and the later flushes would go
    // on from a wrong screen.
    ASSERT_NO_FATAL_FAILURE(expectTerminalShowsModel(terminal, console)) << "flush " << flush << " seed " << seed;
    // No random operation makes the cursor visible, so it must stay hidden after every paint.
    ASSERT_FALSE(terminal.cursorVisible());
  }
}

TEST(TerminalPainter, RandomSessionsShowTheModelExactly) {
  // The two depths use separate seeds, 1 to 6 and 101 to 106, so the seed in a message also tells
  // the depth. A failed session returns here and the next ones still run.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    runRandomSession(ColourDepth::indexed16, 25, 80, seed);
    runRandomSession(ColourDepth::truecolor, 25, 80, seed + 100);
  }
}

TEST(TerminalPainter, SmallerTerminalShowsThePartThatFitsIntact) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    // One row short, then short both ways, then a single column short with few rows.
    runRandomSession(ColourDepth::indexed16, 24, 80, seed);
    runRandomSession(ColourDepth::indexed16, 20, 60, seed + 10);
    runRandomSession(ColourDepth::truecolor, 10, 79, seed + 20);
  }
}

TEST(TerminalPainter, ASmallerTerminalsLastRowSaysTheSizeTheScreenNeeds) {
  const struct {
    int rows, columns;
    std::string notice;
  } cases[] = {
      {20, 60, " The menu needs 80 x 25; this window is 60 x 20."},
      {25, 79, " The menu needs 80 x 25; this window is 79 x 25."},
      {10, 30, " Needs 80 x 25, has 30 x 10"},
  };
  // The table gives rows first, the notice columns first. The long notice takes 48 characters, too
  // many for the window of 30 columns, which gets the short one of 27.
  for (const auto& c : cases) {
    TextConsole console;
    console.setColour(7, 1, 1);
    console.clearScreen();
    TerminalPainter painter(ColourDepth::indexed16, c.rows, c.columns);
    EmulatedTerminal terminal(c.rows, c.columns);
    terminal.feed(TerminalPainter::takeOverSequence());
    terminal.feed(painter.paint(console));
    std::string expected = c.notice;
    // The notice's row is blank up to the right edge, so nothing of the screen shows beside it.
    expected.resize(static_cast<std::size_t>(c.columns), ' ');
    EXPECT_EQ(terminal.rowText(c.rows), expected) << c.columns << " x " << c.rows;
    // An attribute has the background in its high digit and the foreground in its low one: 0x17 is
    // the 7 on 1 set above, 0x70 is 0 on 7.
    EXPECT_EQ(terminal.cell(c.rows, 2).attribute, 0x70);
    EXPECT_EQ(terminal.cell(c.rows - 1, 2).attribute, 0x17) << "the rows above are the screen's";
  }
  // Grown to the whole screen, the notice goes.
  TextConsole console;
  // Only the painter is told of a small window. The terminal has its full size already, so the
  // notice stands in row 20 of it and the repaint after resize has to cover it.
  TerminalPainter painter(ColourDepth::indexed16, 20, 60);
  EmulatedTerminal terminal(25, 80);
  terminal.feed(painter.paint(console));
  painter.resize(25, 80);
  terminal.feed(painter.paint(console));
  expectTerminalShowsModel(terminal, console);
}

TEST(TerminalPainter, LargerTerminalIsBlankedOutsideTheScreen) {
  EmulatedTerminal terminal(40, 120);
  // With an x in every cell, one that the paint leaves out gives itself away. The comparison with
  // the model stops at row 25 and column 80, so cells beyond are looked at one by one.
  terminal.feed(std::string(40 * 120, 'x'));
  TextConsole console;
  console.setColour(7, 1, 1);
  console.clearScreen();
  TerminalPainter painter(ColourDepth::indexed16, 40, 120);
  terminal.feed(TerminalPainter::takeOverSequence());
  terminal.feed(painter.paint(console));
  expectTerminalShowsModel(terminal, console);
  EXPECT_EQ(terminal.glyph(1, 81), " ");
  EXPECT_EQ(terminal.background(1, 81), -1) << "outside the screen the terminal's own colours";
  EXPECT_EQ(terminal.glyph(30, 1), " ");
  EXPECT_EQ(terminal.background(30, 1), -1);
}

TEST(TerminalPainter, EveryCodeShowsAsItsGlyphNeverAsAControl) {
  TextConsole console;
  console.setColour(7, 1);
  for (int code = 0; code < 256; ++code) {
    // Eighty codes to a row: code 1 goes to row 1, column 2, and code 255 to row 4, column 16.
    console.locate(1 + code / 80, 1 + code % 80);
    console.printText(std::string(1, static_cast<char>(code)), Ending::none);
  }
  TerminalPainter painter(ColourDepth::indexed16, 25, 80);
  const std::string bytes = painter.paint(console);
  EmulatedTerminal terminal(25, 80);
  terminal.feed(TerminalPainter::takeOverSequence());
  terminal.feed(bytes);
  expectTerminalShowsModel(terminal, console);
  EXPECT_EQ(terminal.glyph(1, 2), "\u263a");
  EXPECT_EQ(terminal.glyph(2, 48), "\u2302");  // 127
  EXPECT_EQ(terminal.glyph(3, 46), "\u2550");  // 205
  // The only control characters written are those opening escape sequences.
  for (const char c : bytes) {
    // In a signed char the bytes of UTF-8 text, such as 0xe2, are negative and would count as
    // below 0x20.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      ASSERT_EQ(u, 0x1b);
    }
  }
}

TEST(TerminalPainter, OnlyChangedCellsAreWritten) {
  TextConsole console;
  console.setColour(7, 1, 1);
  console.clearScreen();
  console.locate(3, 1);
  // Zones are 14 columns wide, so NAME1 starts at column 15 and NAME2 at 29, where the bar is
  // drawn below.
  for (int i = 0; i < 100; ++i) console.printText("NAME" + std::to_string(i), Ending::zone);
  TerminalPainter painter(ColourDepth::indexed16, 25, 80);
  const std::string full = painter.paint(console);
  // The first paint draws all 2000 cells, at a byte or more each.
  EXPECT_GT(full.size(), 2000u);
  EXPECT_EQ(painter.paint(console), "") << "nothing changed, nothing written";

  // A highlight bar moving from one entry to the next.
  console.locate(3, 15);
  console.setColour(15, 4);
  console.printText("NAME1   ", Ending::none);
  // The bytes are dropped, but the call is needed: it makes the bar on NAME1 part of what the
  // painter remembers.
  painter.paint(console);
  console.locate(3, 15);
  console.setColour(7, 1);
  console.printText("NAME1   ", Ending::none);
  console.locate(3, 29);
  console.setColour(15, 4);
  console.printText("NAME2   ", Ending::none);
  const std::string move = painter.paint(console);
  // Two runs of 8 cells changed, which leaves 34 bytes for the cursor moves and colours.
  EXPECT_LE(move.size(), 50u) << move;
}

TEST(TerminalPainter, ResizeRepaintsEverything) {
  TextConsole console;
  console.setColour(14, 1, 1);
  console.clearScreen();
  console.printText("hello", Ending::none);
  TerminalPainter painter(ColourDepth::indexed16, 25, 80);
  EmulatedTerminal terminal(25, 80);
  terminal.feed(painter.paint(console));
  // Written behind the painter's back: the model has not changed, so without the resize below the
  // next paint would have nothing to write.
  terminal.feed("\x1b[H\x1b[2Jchild output");
  painter.resize(25, 80);
  terminal.feed(painter.paint(console));
  expectTerminalShowsModel(terminal, console);

  terminal.resize(12, 40);
  painter.resize(12, 40);
  terminal.feed(painter.paint(console));
  expectTerminalShowsModel(terminal, console);
}

TEST(TerminalPainter, VisibleCursorStandsAtThePrintPositionAndReleaseRestoresModes) {
  TextConsole console;
  console.setColour(15, 0, 0);
  console.clearScreen();
  console.printText("M O V I R A K", Ending::line);
  // A full row without a line ending: the title is on row 1, this on row 2, "done" on row 3, and
  // its line ending leaves the cursor at row 4, column 1.
  console.printText(std::string(80, '\xc4'), Ending::none);
  console.printText("done", Ending::line);
  console.setCursorVisible(true);
  TerminalPainter painter(ColourDepth::indexed16, 25, 80);
  EmulatedTerminal terminal(25, 80);
  terminal.feed(TerminalPainter::takeOverSequence());
  // With autowrap off, a character in the bottom right corner cannot scroll the screen.
  EXPECT_FALSE(terminal.autowrap());
  terminal.feed(painter.paint(console));
  terminal.feed(TerminalPainter::handBackSequence());
  painter.handedBack();
  EXPECT_TRUE(terminal.cursorVisible());
  EXPECT_TRUE(terminal.autowrap());
  EXPECT_EQ(terminal.cursorRow(), 4);
  EXPECT_EQ(terminal.cursorColumn(), 1);
  terminal.feed("$");
  EXPECT_EQ(terminal.foreground(4, 1), -1) << "the prompt gets the terminal's own colours";
}

// Null stands for a variable that is not set, and rows of three values leave tmux null; an empty
// tmux counts the same. Only "truecolor" and "24bit" settle the depth by colorterm: with "yes" the
// name decides, 256 colours for xterm-256color and 16 for xterm. Names must match exactly:
// st-256color is truecolor, stupid-256color is not.
TEST(ColourDepth, AsTheTerminalAdvertisesIt) {
  const struct {
    const char* colorterm;
    const char* term;
    ColourDepth depth;
    const char* tmux = nullptr;
  } cases[] = {
      {"truecolor", "xterm", ColourDepth::truecolor},
      {nullptr, "tmux-256color", ColourDepth::truecolor, "/tmp/tmux-0/default,1234,0"},
      {nullptr, "screen-256color", ColourDepth::truecolor, "/tmp/tmux-0/default,1234,0"},
      {nullptr, "tmux-256color", ColourDepth::indexed256, ""},
      {nullptr, "st-256color", ColourDepth::truecolor},
      {nullptr, "mlterm", ColourDepth::truecolor},
      {"rxvt-xpm", "rxvt-unicode-256color", ColourDepth::indexed256},
      {nullptr, "rxvt-256color", ColourDepth::indexed256},
      {nullptr, "stupid-256color", ColourDepth::indexed256},
      {"24bit", "xterm-256color", ColourDepth::truecolor},
      {"yes", "xterm-256color", ColourDepth::indexed256},
      {nullptr, "screen-256color", ColourDepth::indexed256},
      {"yes", "xterm", ColourDepth::indexed16},
      {nullptr, nullptr, ColourDepth::indexed16},
  };
  for (const auto& c : cases) {
    // A null char pointer must not be streamed, so a dash is shown for it.
    EXPECT_EQ(colourDepthFrom(c.colorterm, c.term, c.tmux), c.depth) << (c.colorterm ? c.colorterm : "-") << " " << (c.term ? c.term : "-");
  }
}

// mlterm drops a reset and every 24-bit colour that follows it in one
// sequence: the first paint's reset is sent alone.
TEST(TerminalPainter, InDirectColourTheResetGoesAlone) {
  TextConsole console;
  console.setColour(7, 1);
  console.clearScreen();
  const std::string bytes = TerminalPainter(ColourDepth::truecolor, 25, 80).paint(console);
  // Colour 7 is 170;170;170 and colour 1 is 0;0;170. The reset closes with its own m before the
  // colours open, and the second check finds a reset with anything joined to it.
  EXPECT_NE(bytes.find("\x1b[0m\x1b[38;2;170;170;170;48;2;0;0;170m"), std::string::npos) << bytes.substr(0, 80);
  EXPECT_EQ(bytes.find("\x1b[0;"), std::string::npos);
}

}  // namespace
}  // namespace movirak

namespace movirak {
namespace {

// NO_COLOR: no colour at all; what stands on another background than the
// screen's own (the bar) is in reverse video, bright text bold, blink kept.
TEST(TerminalPainter, WithoutColourTheBarIsInReverseVideo) {
  TextConsole console;
  console.setColour(7, 1);
  console.clearScreen();
  console.locate(3, 1);
  console.printText("PLAIN", Ending::none);
  console.setColour(15, 4);
  console.locate(3, 15);
  console.printText("BAR", Ending::none);
  console.setColour(23, 1);
  console.locate(5, 1);
  console.printText("BLINK", Ending::none);
  // The last argument turns colour off, and it wins over the truecolor depth given with it.
  TerminalPainter painter(ColourDepth::truecolor, 25, 80, false);
  const std::string bytes = painter.paint(console);
  EXPECT_EQ(bytes.find("38;"), std::string::npos);
  EXPECT_EQ(bytes.find("48;"), std::string::npos);
  testing::EmulatedTerminal terminal(25, 80);
  terminal.feed(bytes);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(terminal.exactColour(row, column, true), -1) << row << "," << column;
      ASSERT_EQ(terminal.exactColour(row, column, false), -1) << row << "," << column;
    }
  }
  // PLAIN and nine blanks fill columns 1 to 14, so BAR takes 15 to 17 and column 18 is back on the
  // screen's own background.
  EXPECT_EQ(terminal.rowText(3).substr(0, 17), "PLAIN         BAR");
  EXPECT_FALSE(terminal.reverse(3, 1));
  EXPECT_TRUE(terminal.reverse(3, 15));
  EXPECT_TRUE(terminal.reverse(3, 17));
  EXPECT_FALSE(terminal.reverse(3, 18));
  EXPECT_TRUE(terminal.blink(5, 1));
  EXPECT_FALSE(terminal.reverse(5, 1));
  // The bar moves: only the cells that changed are drawn again.
  console.setColour(7, 1);
  console.locate(3, 15);
  // The letters stay the same and only their colours change, so the painter must compare
  // attributes as well as characters.
  console.printText("BAR", Ending::none);
  const std::string moved = painter.paint(console);
  EXPECT_LT(moved.size(), 40u) << moved;
  terminal.feed(moved);
  EXPECT_FALSE(terminal.reverse(3, 15));
}

}  // namespace
}  // namespace movirak
