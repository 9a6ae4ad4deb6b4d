#include <gtest/gtest.h>

#include "quickfli/file_resolution.h"
#include "quickfli/frame_schedule.h"
#include "quickfli/picture_fit.h"
#include "quickfli/symbol_painter.h"
#include "support/emulated_terminal.h"

namespace movirak::quickfli {
namespace {

TEST(ResolveName, ExactThenExtensionInAnyCaseThenTheOneCaseInsensitiveMatch) {
  using Names = std::vector<std::string>;
  const struct {
    std::string requested;
    Names names;
    std::optional<std::string> found;
  } cases[] = {
      {"DRAGON.FLI", {"DRAGON.FLI", "dragon.fli"}, "DRAGON.FLI"},
      {"dragon.FLI", {"DRAGON.FLI", "dragon.fli"}, "dragon.fli"},
      {"dragon.FLI", {"DRAGON.FLI", "dragon.Fli"}, "dragon.Fli"},
      {"MiXed.FLI", {"mixed.fli"}, "mixed.fli"},
      {"MIXED.FLI", {"mixed.fli", "Mixed.fli"}, std::nullopt},  // two fit: none is chosen
      {"A.FLI", {"B.FLI"}, std::nullopt},
      {".FLI", {"x.fli"}, std::nullopt},
      {"NOEXT", {"noext"}, "noext"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveName(c.requested, c.names), c.found) << c.requested;
}

TEST(FitPicture, KeepsTheShapeCentredInTheTerminal) {
  const struct {
    int width, height, columns, rows;
    CellArea area;
  } cases[] = {
      {320, 200, 80, 25, {67, 25, 7, 1}},   // 4:3 with cells twice as tall as wide
      {320, 200, 200, 60, {160, 60, 21, 1}},
      {320, 200, 80, 100, {80, 30, 1, 36}},
      {160, 100, 80, 25, {80, 25, 1, 1}},  // square pixels: 8:5
      {100, 100, 80, 25, {50, 25, 16, 1}},
      {1, 1000, 80, 25, {1, 25, 40, 1}},
      {320, 200, 1, 1, {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fitPicture(c.width, c.height, c.columns, c.rows), c.area) << c.width << "x" << c.height << " in "
                                                                         << c.columns << "x" << c.rows;
  }
}

TEST(FrameSchedule, DeadlinesCountFromTheStartAndLateFramesAreDropped) {
  const auto start = FrameSchedule::Clock::time_point{} + std::chrono::seconds(100);
  FrameSchedule schedule(start);
  const auto ms = [](int n) { return std::chrono::milliseconds(n); };
  for (int i = 0; i < 10; ++i) schedule.advance(ms(71));
  EXPECT_EQ(schedule.due(), start + ms(710)) << "no drift however long it plays";
  EXPECT_FALSE(schedule.late(start + ms(720), ms(71)));
  EXPECT_TRUE(schedule.late(start + ms(781), ms(71)));
}

TEST(SymbolPainter, WritesOnlyTheCellsThatChangeAndShowsThemExactly) {
  SymbolPainter painter(ColourDepth::truecolor);
  painter.place(10, 4, 5, 3);
  std::vector<SymbolCell> cells(40, SymbolCell{U'\u2580', 0x102030, 0xA0B0C0});
  testing::EmulatedTerminal terminal(10, 20);
  const std::string first = painter.paint(cells);
  terminal.feed(first);
  EXPECT_EQ(terminal.glyph(3, 5), "\u2580");
  EXPECT_EQ(terminal.glyph(6, 14), "\u2580");
  EXPECT_EQ(terminal.glyph(2, 5), " ");
  EXPECT_EQ(terminal.glyph(3, 15), " ");
  EXPECT_EQ(painter.paint(cells), "") << "nothing changed";

  cells[39] = SymbolCell{U'\u2584', 0xFF0000, 0x00FF00};  // one corner
  const std::string corner = painter.paint(cells);
  EXPECT_LT(corner.size(), 50u);
  terminal.feed(corner);
  EXPECT_EQ(terminal.glyph(6, 14), "\u2584");

  cells[0].character = U'\x1b';  // a control code never reaches the terminal
  const std::string control = painter.paint(cells);
  EXPECT_EQ(control.find("\x1b\x1b"), std::string::npos);
  EXPECT_EQ(std::count(control.begin(), control.end(), '\x1b'), 2) << "a move and a colour, nothing else";
}

TEST(SymbolPainter, IndexedColoursUseTheTerminalsPalette) {
  SymbolPainter sixteen(ColourDepth::indexed16);
  sixteen.place(2, 1, 1, 1);
  EXPECT_EQ(sixteen.paint({{U'a', 1, 12}, {U'b', 1, 12}}), "\x1b[1;1H\x1b[31;104mab");
  SymbolPainter many(ColourDepth::indexed256);
  many.place(1, 1, 1, 1);
  EXPECT_EQ(many.paint({{U'a', 200, 17}}), "\x1b[1;1H\x1b[38;5;200;48;5;17ma");
}

}  // namespace
}  // namespace movirak::quickfli
